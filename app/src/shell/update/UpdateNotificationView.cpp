/*
 * Presents the offered update in a modal dialog: the version, its release notes and the actions to
 * leave, skip or download it. The constructor builds a fixed-width layout, connects each button to
 * the UpdateChecker and connects four checker signals to refresh. refresh rebuilds every visible
 * part from the checker's current state, so the order in which those signals arrive does not
 * matter. While the checker reports a mandatory update, done, closeEvent and keyPressEvent refuse
 * to close the dialog, and the "Quit App" handler is the only way out. If the checker is
 * destroyed, the QPointer turns null, refresh shows the empty state and the dialog becomes
 * closable again.
 */
#include "shell/update/UpdateNotificationView.h"

#include "shell/update/core/UpdateChecker.h"
#include "ui/Divider.h"
#include "ui/ButtonStyles.h"
#include "ui/Color.h"
#include "ui/Labels.h"
#include "ui/ProgressRow.h"
#include "ui/SymbolView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

} // namespace

// updateChecker may be null. The buttons and refresh then fall back to an empty offer. The default
// quit handler quits the whole application.
UpdateNotificationView::UpdateNotificationView(UpdateChecker *updateChecker, QWidget *parent)
    : QDialog(parent), m_updateChecker(updateChecker), m_quit([] { QCoreApplication::quit(); })
{
    setObjectName(u"updateSheet"_s);
    setWindowTitle(u"Update Available"_s);
    // Window modality blocks input to the parent window's hierarchy only, so the application's
    // other windows stay usable.
    setWindowModality(Qt::WindowModal);
    // Only the width is fixed. refresh calls adjustSize so the height follows whichever rows are
    // currently visible.
    setFixedWidth(450);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);

    // Header.
    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(new SymbolView(u"arrow.down.circle.fill"_s, 48, QColor(0x00, 0x7A, 0xFF), this), 0,
                      Qt::AlignHCenter);
    header->addWidget(Labels::bold(u"Update Available"_s, TextStyle::Title2, this), 0, Qt::AlignHCenter);
    // Created unconditionally. refresh decides its visibility on every state change.
    m_mandatoryNotice = Labels::colored(u"A required update must be installed to continue using this app."_s,
                                        TextStyle::Caption, Color::red(), this);
    m_mandatoryNotice->setObjectName(u"mandatoryNotice"_s);
    m_mandatoryNotice->setAlignment(Qt::AlignHCenter);
    m_mandatoryNotice->setWordWrap(true);
    header->addWidget(m_mandatoryNotice);
    // Starts empty and is filled by refresh from the checker's latest version.
    m_versionLine = Labels::make(QString(), TextStyle::Subheadline, TextForeground::Secondary, this);
    m_versionLine->setObjectName(u"offeredVersion"_s);
    header->addWidget(m_versionLine, 0, Qt::AlignHCenter);
    stack->addLayout(header);

    stack->addWidget(Divider::horizontal(this));

    // Release notes.
    m_notesBlock = new QWidget(this);
    auto *notes = new QVBoxLayout(m_notesBlock);
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(8);
    notes->addWidget(Labels::make(u"What's New:"_s, TextStyle::Headline, TextForeground::Primary, m_notesBlock));
    auto *scroll = new QScrollArea(m_notesBlock);
    scroll->setObjectName(u"releaseNotesScroll"_s);
    // The fixed height makes long release notes scroll instead of stretching the dialog.
    scroll->setFixedHeight(150);
    // A resizable widget makes the label take the viewport's width, so word wrap applies and a
    // horizontal scroll bar is never needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    m_releaseNotes = Labels::make(QString(), TextStyle::Body, TextForeground::Secondary, scroll);
    m_releaseNotes->setObjectName(u"releaseNotes"_s);
    m_releaseNotes->setWordWrap(true);
    m_releaseNotes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_releaseNotes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    scroll->setWidget(m_releaseNotes);
    notes->addWidget(scroll);
    stack->addWidget(m_notesBlock);

    stack->addWidget(Divider::horizontal(this));

    // Buttons: the leaving actions, then the download.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_quitButton = new QPushButton(u"Quit App"_s, this);
    m_skipButton = new QPushButton(u"Skip This Version"_s, this);
    m_remindButton = new QPushButton(u"Remind Me Later"_s, this);
    // Inside a QDialog, push buttons are auto-default, so Return would press whichever one has
    // focus. Turning that off keeps Return from quitting or skipping.
    for (QPushButton *button : {m_quitButton, m_skipButton, m_remindButton}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    // The progress row shares the button row. refresh shows it in place of the download button
    // while a download runs.
    m_progress = new ProgressRow(this, ProgressRow::TextPlacement::Below);
    m_progress->bar()->setObjectName(u"downloadProgress"_s);
    m_progress->bar()->setFixedWidth(120);
    m_progress->setText(u"Downloading..."_s);
    buttons->addWidget(m_progress);
    m_downloadButton = new QPushButton(this);
    m_downloadButton->setObjectName(u"downloadButton"_s);
    // No default button: Return must not start a download.
    m_downloadButton->setAutoDefault(false);
    ButtonStyles::makeProminent(m_downloadButton);
    buttons->addWidget(m_downloadButton);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    // The handler is checked because setQuitHandler may install an empty std::function.
    connect(m_quitButton, &QPushButton::clicked, this, [this] {
        if (m_quit)
            m_quit();
    });
    // skipVersion does nothing for a mandatory update, and done also refuses then, so this button
    // has no effect in that state. It is hidden then anyway.
    connect(m_skipButton, &QPushButton::clicked, this, [this] {
        if (m_updateChecker)
            m_updateChecker->skipVersion();
        done(QDialog::Rejected);
    });
    // Closes the dialog without touching the checker, so the offer still stands.
    connect(m_remindButton, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // Does not close the dialog. The checker's isDownloadingChanged signal makes refresh swap the
    // button for the progress row.
    connect(m_downloadButton, &QPushButton::clicked, this, [this] {
        if (m_updateChecker)
            m_updateChecker->downloadUpdate();
    });

    if (updateChecker) {
        connect(updateChecker, &UpdateChecker::latestVersionChanged, this, &UpdateNotificationView::refresh);
        connect(updateChecker, &UpdateChecker::requiresMandatoryUpdateChanged, this, &UpdateNotificationView::refresh);
        connect(updateChecker, &UpdateChecker::isDownloadingChanged, this, &UpdateNotificationView::refresh);
        connect(updateChecker, &UpdateChecker::downloadProgressChanged, this, &UpdateNotificationView::refresh);
    }
    // Fills the labels and visibility once, because the connected signals only fire on later
    // changes.
    refresh();
}

void UpdateNotificationView::setQuitHandler(std::function<void()> quit)
{
    m_quit = std::move(quit);
}

bool UpdateNotificationView::isMandatory() const
{
    // Returns false once the checker is gone, which lets the dialog close normally.
    return m_updateChecker && m_updateChecker->requiresMandatoryUpdate();
}

void UpdateNotificationView::refresh()
{
    const bool mandatory = isMandatory();
    const std::optional<VersionInfo> latest = m_updateChecker ? m_updateChecker->latestVersion() : std::nullopt;
    const bool downloading = m_updateChecker && m_updateChecker->isDownloading();

    m_mandatoryNotice->setVisible(mandatory);
    m_versionLine->setVisible(latest.has_value());
    // A latest version of "2.1" gives "Version 2.1". Without a record the line is hidden and
    // cleared.
    m_versionLine->setText(latest ? u"Version "_s + latest->version : QString());
    m_notesBlock->setVisible(latest.has_value());
    m_releaseNotes->setText(latest ? latest->releaseNotes : QString());

    m_quitButton->setVisible(mandatory);
    m_skipButton->setVisible(!mandatory);
    m_remindButton->setVisible(!mandatory);

    m_progress->setVisible(downloading);
    // Passes on the fraction from 0 to 1 that the checker reports during a download.
    m_progress->setProgress(m_updateChecker ? m_updateChecker->downloadProgress() : 0.0);
    m_downloadButton->setVisible(!downloading);
    m_downloadButton->setText(mandatory ? u"Download Required Update"_s : u"Download Update"_s);
    adjustSize(); // the width is fixed, the height follows the content
}

// Every way of finishing the dialog comes through here, including the skip and remind buttons,
// accept, reject and outside callers of done. A mandatory update swallows them all.
void UpdateNotificationView::done(int result)
{
    if (isMandatory())
        return;
    QDialog::done(result);
}

// Covers the window's close button and close() calls. Ignoring the event keeps the window open.
void UpdateNotificationView::closeEvent(QCloseEvent *event)
{
    if (isMandatory()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape is accepted and dropped here so that QDialog's Escape handling, which would reject the
// dialog, never runs. Other keys keep their normal behaviour.
void UpdateNotificationView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isMandatory()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
