#include "shell/update/UpdateNotificationView.h"

#include "shell/update/core/UpdateChecker.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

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

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

UpdateNotificationView::UpdateNotificationView(UpdateChecker *updateChecker, QWidget *parent)
    : QDialog(parent), m_updateChecker(updateChecker), m_quit([] { QCoreApplication::quit(); })
{
    setObjectName(u"updateSheet"_s);
    setWindowTitle(u"Update Available"_s);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(450);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);

    // Header.
    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(Icons::pixmap(u"arrow.down.circle.fill"_s, 48, QColor(0x00, 0x7A, 0xFF), devicePixelRatioF()));
    symbol->setFixedSize(48, 48);
    header->addWidget(symbol, 0, Qt::AlignHCenter);
    auto *title = plainLabel(u"Update Available"_s, this);
    title->setFont(TextStyles::boldFont(TextStyle::Title2));
    header->addWidget(title, 0, Qt::AlignHCenter);
    m_mandatoryNotice = plainLabel(u"A required update must be installed to continue using this app."_s, this);
    m_mandatoryNotice->setObjectName(u"mandatoryNotice"_s);
    m_mandatoryNotice->setAlignment(Qt::AlignHCenter);
    m_mandatoryNotice->setWordWrap(true);
    TextStyles::apply(m_mandatoryNotice, TextStyle::Caption);
    TextStyles::setTextColor(m_mandatoryNotice, Color::red());
    header->addWidget(m_mandatoryNotice);
    m_versionLine = plainLabel(QString(), this);
    m_versionLine->setObjectName(u"offeredVersion"_s);
    TextStyles::apply(m_versionLine, TextStyle::Subheadline, TextForeground::Secondary);
    header->addWidget(m_versionLine, 0, Qt::AlignHCenter);
    stack->addLayout(header);

    stack->addWidget(divider(this));

    // Release notes.
    m_notesBlock = new QWidget(this);
    auto *notes = new QVBoxLayout(m_notesBlock);
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(8);
    auto *whatsNew = plainLabel(u"What's New:"_s, m_notesBlock);
    TextStyles::apply(whatsNew, TextStyle::Headline);
    notes->addWidget(whatsNew);
    auto *scroll = new QScrollArea(m_notesBlock);
    scroll->setObjectName(u"releaseNotesScroll"_s);
    scroll->setFixedHeight(150);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    m_releaseNotes = plainLabel(QString(), scroll);
    m_releaseNotes->setObjectName(u"releaseNotes"_s);
    m_releaseNotes->setWordWrap(true);
    m_releaseNotes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_releaseNotes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    TextStyles::apply(m_releaseNotes, TextStyle::Body, TextForeground::Secondary);
    scroll->setWidget(m_releaseNotes);
    notes->addWidget(scroll);
    stack->addWidget(m_notesBlock);

    stack->addWidget(divider(this));

    // Buttons: the leaving actions, then the download.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_quitButton = new QPushButton(u"Quit App"_s, this);
    m_skipButton = new QPushButton(u"Skip This Version"_s, this);
    m_remindButton = new QPushButton(u"Remind Me Later"_s, this);
    for (QPushButton *button : {m_quitButton, m_skipButton, m_remindButton}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    m_progressBlock = new QWidget(this);
    auto *progress = new QVBoxLayout(m_progressBlock);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(4);
    m_progressBar = new QProgressBar(m_progressBlock);
    m_progressBar->setObjectName(u"downloadProgress"_s);
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedWidth(120);
    progress->addWidget(m_progressBar, 0, Qt::AlignHCenter);
    auto *downloading = plainLabel(u"Downloading..."_s, m_progressBlock);
    TextStyles::apply(downloading, TextStyle::Caption, TextForeground::Secondary);
    progress->addWidget(downloading, 0, Qt::AlignHCenter);
    buttons->addWidget(m_progressBlock);
    m_downloadButton = new QPushButton(this);
    m_downloadButton->setObjectName(u"downloadButton"_s);
    m_downloadButton->setDefault(true);
    buttons->addWidget(m_downloadButton);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    connect(m_quitButton, &QPushButton::clicked, this, [this] {
        if (m_quit)
            m_quit();
    });
    connect(m_skipButton, &QPushButton::clicked, this, [this] {
        if (m_updateChecker)
            m_updateChecker->skipVersion();
        done(QDialog::Rejected);
    });
    connect(m_remindButton, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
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
    refresh();
}

void UpdateNotificationView::setQuitHandler(std::function<void()> quit)
{
    m_quit = std::move(quit);
}

bool UpdateNotificationView::isMandatory() const
{
    return m_updateChecker && m_updateChecker->requiresMandatoryUpdate();
}

void UpdateNotificationView::refresh()
{
    const bool mandatory = isMandatory();
    const std::optional<VersionInfo> latest = m_updateChecker ? m_updateChecker->latestVersion() : std::nullopt;
    const bool downloading = m_updateChecker && m_updateChecker->isDownloading();

    m_mandatoryNotice->setVisible(mandatory);
    m_versionLine->setVisible(latest.has_value());
    m_versionLine->setText(latest ? u"Version "_s + latest->version : QString());
    m_notesBlock->setVisible(latest.has_value());
    m_releaseNotes->setText(latest ? latest->releaseNotes : QString());

    m_quitButton->setVisible(mandatory);
    m_skipButton->setVisible(!mandatory);
    m_remindButton->setVisible(!mandatory);

    m_progressBlock->setVisible(downloading);
    const double progress = m_updateChecker ? m_updateChecker->downloadProgress() : 0.0;
    m_progressBar->setValue(int(std::clamp(progress, 0.0, 1.0) * 1000));
    m_downloadButton->setVisible(!downloading);
    m_downloadButton->setText(mandatory ? u"Download Required Update"_s : u"Download Update"_s);
    adjustSize(); // the width is fixed, the height follows the content
}

void UpdateNotificationView::done(int result)
{
    if (isMandatory())
        return;
    QDialog::done(result);
}

void UpdateNotificationView::closeEvent(QCloseEvent *event)
{
    if (isMandatory()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void UpdateNotificationView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isMandatory()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
