#include "SongActionsView.h"

#include "SongPrintView.h"
#include "bridge/BackendViewModel.h"
#include "bridge/BackendViewModelResults.h"
#include "bridge/RPCClientError.h"
#include "shell/AppEvents.h"
#include "shell/core/PrintAvailability.h"
#include "song/core/SongExportText.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/ProgressSpinner.h"
#include "ui/StatusLine.h"
#include "ui/core/ErrorText.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(16);
    return line;
}

QPushButton *button(const QString &text, const QString &symbol, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    if (!symbol.isEmpty())
        button->setIcon(Icons::icon(symbol));
    return button;
}

} // namespace

SongActionsView::SongActionsView(const Song &song, BackendViewModel *backend, SongCallback onRefined, QWidget *parent)
    : QWidget(parent), m_song(song), m_backend(backend), m_onRefined(std::move(onRefined)), m_seams(Seams::current())
{
    setObjectName(u"songActionsView"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QPushButton *copyLyricsButton = button(u"Copy Lyrics"_s, QString(), u"copyLyricsButton"_s, this);
    copyLyricsButton->setAccessibleName(u"Copy Lyrics"_s);
    copyLyricsButton->setAccessibleDescription(u"Copy the song lyrics to the clipboard"_s);
    connect(copyLyricsButton, &QPushButton::clicked, this, &SongActionsView::copyLyrics);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &SongActionsView::copyLyrics);
    layout->addWidget(copyLyricsButton);

    QPushButton *copyJsonButton = button(u"Copy JSON"_s, QString(), u"copyJsonButton"_s, this);
    copyJsonButton->setAccessibleName(u"Copy JSON"_s);
    copyJsonButton->setAccessibleDescription(u"Copy the song data as JSON to the clipboard"_s);
    connect(copyJsonButton, &QPushButton::clicked, this, &SongActionsView::copyJSON);
    layout->addWidget(copyJsonButton);

    const auto idOnly = [this, layout](QWidget *widget) {
        m_idOnly.append(widget);
        layout->addWidget(widget);
    };

    idOnly(divider(this));
    m_exportButton = new QToolButton(this);
    m_exportButton->setObjectName(u"exportButton"_s);
    m_exportButton->setText(u"Export"_s);
    m_exportButton->setIcon(Icons::icon(u"square.and.arrow.up"_s));
    m_exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_exportButton->setAutoRaise(true);
    m_exportButton->setPopupMode(QToolButton::InstantPopup);
    m_exportButton->setAccessibleName(u"Export song"_s);
    m_exportButton->setAccessibleDescription(u"Open export format options"_s);
    auto *menu = new QMenu(m_exportButton);
    menu->setObjectName(u"exportMenu"_s);
    const auto row = [this, menu](const QString &text, const QString &label, const QString &name,
                                  std::function<void()> action) {
        QAction *item = menu->addAction(text);
        item->setObjectName(name);
        item->setStatusTip(label);
        connect(item, &QAction::triggered, this, std::move(action));
    };
    row(u"Plain Text"_s, u"Export as Plain Text"_s, u"exportPlainText"_s, [this] { exportAs(u"text"_s, u"txt"_s); });
    row(u"Markdown"_s, u"Export as Markdown"_s, u"exportMarkdown"_s, [this] { exportAs(u"markdown"_s, u"md"_s); });
    row(u"JSON"_s, u"Export as JSON"_s, u"exportJson"_s, [this] { exportAs(u"json"_s, u"json"_s); });
    menu->addSeparator();
    row(u"PDF"_s, u"Export as PDF"_s, u"exportPdf"_s, [this] { exportPDF(); });
    menu->addSeparator();
    row(u"Zarvella's Studio"_s, u"Export for Zarvella's Studio"_s, u"exportStudio"_s,
        [this] { exportAs(u"rozididiz"_s, u"json"_s); });
    m_exportButton->setMenu(menu);
    idOnly(m_exportButton);

    idOnly(divider(this));
    m_saveVersionButton = button(u"Save as Version"_s, u"doc.on.doc"_s, u"saveVersionButton"_s, this);
    m_saveVersionButton->setAccessibleName(u"Save as new version"_s);
    m_saveVersionButton->setToolTip(u"Duplicate this song as a new version for iterating"_s);
    connect(m_saveVersionButton, &QPushButton::clicked, this, &SongActionsView::saveAsNewVersion);
    idOnly(m_saveVersionButton);

    idOnly(divider(this));
    m_refineButton = button(u"Refine"_s, u"wand.and.rays"_s, u"refineButton"_s, this);
    m_refineButton->setAccessibleName(u"Refine song"_s);
    m_refineButton->setAccessibleDescription(u"Polish lyrics through AI self-critique"_s);
    m_refineButton->setToolTip(u"Polish lyrics through AI self-critique"_s);
    connect(m_refineButton, &QPushButton::clicked, this, &SongActionsView::refine);
    idOnly(m_refineButton);
    m_refineSpinner = new ProgressSpinner(ProgressSpinner::Size::small, this);
    m_refineSpinner->setObjectName(u"refineSpinner"_s);
    m_refineSpinner->setAccessibleName(u"Refining in progress"_s);
    m_refineSpinner->setAccessibleDescription(u"Polish lyrics through AI self-critique"_s);
    m_refineSpinner->setToolTip(u"Polish lyrics through AI self-critique"_s);
    layout->addWidget(m_refineSpinner);

    idOnly(divider(this));
    m_studioButton = button(u"Send to Studio"_s, u"wand.and.stars.inverse"_s, u"sendToStudioButton"_s, this);
    m_studioButton->setAccessibleName(u"Send to Studio"_s);
    m_studioButton->setAccessibleDescription(u"Send to Zarvella's Harmadeck for audio generation"_s);
    m_studioButton->setToolTip(u"Send to Zarvella's Harmadeck for audio generation"_s);
    connect(m_studioButton, &QPushButton::clicked, this, &SongActionsView::sendToStudio);
    idOnly(m_studioButton);
    m_studioSpinner = new ProgressSpinner(ProgressSpinner::Size::small, this);
    m_studioSpinner->setObjectName(u"studioSpinner"_s);
    m_studioSpinner->setAccessibleName(u"Sending to Studio"_s);
    m_studioSpinner->setAccessibleDescription(u"Send to Zarvella's Harmadeck for audio generation"_s);
    m_studioSpinner->setToolTip(u"Send to Zarvella's Harmadeck for audio generation"_s);
    layout->addWidget(m_studioSpinner);

    m_messageLine = new StatusLine(TextStyle::Caption, TextForeground::Primary, this);
    m_messageLine->setObjectName(u"exportMessageLine"_s);
    TextStyles::setTextColor(m_messageLine, Color::green());
    layout->addWidget(m_messageLine);
    m_errorLine = new StatusLine(TextStyle::Caption, TextForeground::Primary, this);
    m_errorLine->setObjectName(u"refineErrorLine"_s);
    TextStyles::setTextColor(m_errorLine, Color::red());
    layout->addWidget(m_errorLine);
    layout->addStretch(1);

    connect(AppEvents::instance(), &AppEvents::printSong, this, &SongActionsView::printIfActive);
    rebuild();
}

void SongActionsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    PrintAvailability::instance()->setSongShown(this, true);
}

void SongActionsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    PrintAvailability::instance()->setSongShown(this, false);
}

void SongActionsView::printIfActive()
{
    if (isVisible() && window() == QApplication::activeWindow())
        printSong();
}

void SongActionsView::setSong(const Song &song)
{
    m_song = song;
    rebuild();
}

void SongActionsView::rebuild()
{
    const bool hasId = m_song.id.has_value();
    for (QWidget *widget : std::as_const(m_idOnly))
        widget->setVisible(hasId);
    m_exportButton->setEnabled(!m_isExporting);
    m_saveVersionButton->setEnabled(!m_isExporting);
    m_refineButton->setVisible(hasId && !m_isRefining);
    m_refineSpinner->setVisible(hasId && m_isRefining);
    m_studioButton->setVisible(hasId && !m_isSendingToStudio);
    m_studioSpinner->setVisible(hasId && m_isSendingToStudio);
}

void SongActionsView::setExporting(bool on)
{
    m_isExporting = on;
    rebuild();
    Q_EMIT stateChanged();
}

void SongActionsView::setRefining(bool on)
{
    m_isRefining = on;
    rebuild();
    Q_EMIT stateChanged();
}

void SongActionsView::setSendingToStudio(bool on)
{
    m_isSendingToStudio = on;
    rebuild();
    Q_EMIT stateChanged();
}

void SongActionsView::setRefineError(const std::optional<QString> &error)
{
    m_refineError = error;
    if (error) {
        m_errorLine->showMessage(*error, 0);
        m_errorLine->setAccessibleName(u"Error: "_s + *error);
    } else {
        m_errorLine->clearMessage();
        m_errorLine->setAccessibleName(QString());
    }
    Q_EMIT stateChanged();
}

void SongActionsView::setExportMessage(const std::optional<QString> &message)
{
    m_exportMessage = message;
    if (message) {
        m_messageLine->showMessage(*message, 0);
        m_messageLine->setAccessibleName(*message);
    } else {
        m_messageLine->clearMessage();
    }
    Q_EMIT stateChanged();
}

void SongActionsView::showExportMessage(const QString &text, int durationMs, std::function<void()> done)
{
    setExportMessage(text);
    // Each success clears the line after its own wait, whatever replaced it meanwhile.
    QTimer::singleShot(durationMs, this, [this, done = std::move(done)] {
        setExportMessage(std::nullopt);
        done();
    });
}

void SongActionsView::copyLyrics()
{
    const std::optional<QString> text = SongExportText::lyrics(m_song);
    if (text)
        m_seams.clipboard().setText(*text);
}

void SongActionsView::copyJSON()
{
    m_seams.clipboard().setText(SongExportText::json(m_song));
}

void SongActionsView::exportAs(const QString &format, const QString &ext)
{
    if (!m_song.id || m_isExporting)
        return;
    setExporting(true);
    setExportMessage(std::nullopt);
    runExport(QPointer<SongActionsView>(this), m_backend, *m_song.id, format, ext);
}

QCoro::Task<> SongActionsView::runExport(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend, QString id,
                                         QString format, QString ext)
{
    std::optional<QString> text;
    QString failure;
    try {
        if (!backend)
            throw RPCClientError::processNotRunning();
        auto exporting = backend->exportSong(id, format);
        text = co_await exporting;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (!text) {
        self->setRefineError(failure);
        self->setExporting(false);
        co_return;
    }
    const QString path = self->m_seams.fileDialogs().saveFile(
        self, u"Export Song"_s, SongExportText::fileName(self->m_song.title, ext), u"Plain Text (*.txt *.md *.json)"_s);
    if (!self)
        co_return;
    if (path.isEmpty()) {
        self->setExporting(false);
        co_return;
    }
    if (!self->writeText(path, *text))
        co_return;
    self->showExportMessage(u"Exported!"_s, exportMessageMs, [self] {
        if (self)
            self->setExporting(false);
    });
}

bool SongActionsView::writeText(const QString &path, const QString &text)
{
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        setRefineError(file.errorString());
        setExporting(false);
        return false;
    }
    return true;
}

void SongActionsView::exportPDF()
{
    if (m_isExporting)
        return;
    const QString path = m_seams.fileDialogs().saveFile(
        this, u"Export as PDF"_s, SongExportText::fileName(m_song.title, u"pdf"_s), u"PDF (*.pdf)"_s);
    if (path.isEmpty())
        return;
    QString error;
    if (!SongPrintView(m_song).writePdf(path, &error)) {
        setRefineError(error);
        return;
    }
    setExporting(true);
    showExportMessage(u"Exported!"_s, exportMessageMs, [this] { setExporting(false); });
}

void SongActionsView::printSong()
{
    m_seams.printService().print(this, SongPrintView(m_song).printJob());
}

void SongActionsView::saveAsNewVersion()
{
    if (!m_song.id || m_isExporting)
        return;
    setExporting(true);
    setExportMessage(std::nullopt);
    runSaveAsVersion(QPointer<SongActionsView>(this), m_backend, *m_song.id, m_onRefined);
}

QCoro::Task<> SongActionsView::runSaveAsVersion(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend,
                                                QString id, SongCallback onRefined)
{
    std::optional<Song> copy;
    QString failure;
    try {
        if (!backend)
            throw RPCClientError::processNotRunning();
        auto duplicating = backend->duplicateSong(id);
        copy = co_await duplicating;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    if (!copy) {
        if (self) {
            self->setRefineError(failure);
            self->setExporting(false);
        }
        co_return;
    }
    if (onRefined)
        onRefined(*copy);
    if (!self)
        co_return;
    self->showExportMessage(u"Version saved: "_s + copy->title.value_or(u"Untitled"_s), versionMessageMs, [self] {
        if (self)
            self->setExporting(false);
    });
}

void SongActionsView::refine()
{
    if (!m_song.id || m_isRefining)
        return;
    setRefining(true);
    setRefineError(std::nullopt);
    runRefine(QPointer<SongActionsView>(this), m_backend, *m_song.id, m_onRefined);
}

QCoro::Task<> SongActionsView::runRefine(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend, QString id,
                                         SongCallback onRefined)
{
    std::optional<Song> refined;
    QString failure;
    try {
        if (!backend)
            throw RPCClientError::processNotRunning();
        auto refining = backend->refineSong(id);
        refined = co_await refining;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    if (refined) {
        if (onRefined)
            onRefined(*refined);
        if (self)
            self->setRefining(false);
    } else if (self) {
        self->setRefineError(failure);
        self->setRefining(false);
    }
}

void SongActionsView::sendToStudio()
{
    if (!m_song.id || m_isSendingToStudio)
        return;
    setSendingToStudio(true);
    setRefineError(std::nullopt);
    setExportMessage(std::nullopt);
    runSendToStudio(QPointer<SongActionsView>(this), m_backend, *m_song.id);
}

QCoro::Task<> SongActionsView::runSendToStudio(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend,
                                               QString id)
{
    bool sent = false;
    QString failure;
    try {
        if (!backend)
            throw RPCClientError::processNotRunning();
        auto sending = backend->sendToStudio(id, std::nullopt);
        co_await sending;
        sent = true;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (!sent) {
        self->setRefineError(u"Studio: "_s + failure);
        self->setSendingToStudio(false);
        co_return;
    }
    self->showExportMessage(u"Sent to Studio!"_s, studioMessageMs, [self] {
        if (self)
            self->setSendingToStudio(false);
    });
}
