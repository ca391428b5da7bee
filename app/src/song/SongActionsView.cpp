/*
 * Builds the action bar under a song: copy buttons, an export menu, save as version, refine and
 * send to studio, with a message line and an error line beneath. Each long action runs as a
 * coroutine holding the bar through a QPointer and checks it after every await, since the bar may
 * be gone by then. Busy flags, the error and the message live in m_states under each song's key,
 * and are written only through the set* methods, which all end in changed(key). changed() redraws
 * only for the shown song and otherwise prunes an entry once it is empty. A task started for one
 * song therefore keeps its state while the bar shows another, and that state reappears on
 * switching back. Results such as a refined song or a new copy reach the host through deliver().
 */
#include "SongActionsView.h"

#include "SongPrintView.h"
#include "bridge/BackendViewModel.h"
#include "bridge/BackendViewModelResults.h"
#include "bridge/RPCClientError.h"
#include "shell/AppEvents.h"
#include "shell/core/PrintAvailability.h"
#include "song/core/ExportFiles.h"
#include "song/core/SongExportText.h"
#include "ui/BusyFocus.h"
#include "ui/Color.h"
#include "ui/FailureNotice.h"
#include "ui/Icons.h"
#include "ui/ProgressSpinner.h"
#include "ui/StatusLine.h"
#include "ui/core/ErrorText.h"
#include "ui/MenuButtonAccessible.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A fixed 16 px vertical rule between groups of buttons.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(16);
    return line;
}

// An empty symbol leaves the button without an icon.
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
    // The buttons on one row; the status lines under them, wrapped, so a long error is read
    // whole whatever the width of the pane.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(layout);

    QPushButton *copyLyricsButton = button(u"Copy Lyrics"_s, QString(), u"copyLyricsButton"_s, this);
    copyLyricsButton->setAccessibleName(u"Copy Lyrics"_s);
    copyLyricsButton->setAccessibleDescription(u"Copy the song lyrics to the clipboard"_s);
    connect(copyLyricsButton, &QPushButton::clicked, this, &SongActionsView::copyLyrics);
    // Placed under the current parent now, and placed again by event() whenever the bar is
    // reparented.
    placeShortcut();
    layout->addWidget(copyLyricsButton);

    QPushButton *copyJsonButton = button(u"Copy JSON"_s, QString(), u"copyJsonButton"_s, this);
    copyJsonButton->setAccessibleName(u"Copy JSON"_s);
    copyJsonButton->setAccessibleDescription(u"Copy the song data as JSON to the clipboard"_s);
    connect(copyJsonButton, &QPushButton::clicked, this, &SongActionsView::copyJSON);
    layout->addWidget(copyJsonButton);

    // Widgets added through this are shown by rebuild() only while the song has an id.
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
    // Each row adds a menu action with its status tip and connects the action's trigger to the
    // given lambda.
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
    MenuButtonAccessible::expose(m_exportButton);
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
    // The spinner sits beside the refine button, and rebuild() shows exactly one of the two for a
    // song with an id.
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

    // The stretch keeps the buttons packed to the left.
    layout->addStretch(1);

    auto *lines = new QHBoxLayout;
    lines->setContentsMargins(8, 0, 8, 4);
    m_messageLine = new StatusLine(TextStyle::Caption, TextForeground::Primary, this);
    m_messageLine->setObjectName(u"exportMessageLine"_s);
    m_messageLine->setWordWrap(true);
    TextStyles::setTextColor(m_messageLine, Color::green());
    lines->addWidget(m_messageLine);
    m_errorLine = new FailureNotice(this);
    m_errorLine->setObjectName(u"refineError"_s);
    m_errorLine->label()->setObjectName(u"refineErrorLine"_s);
    m_errorLine->setTextStyle(TextStyle::Caption);
    // The error line takes all remaining width, so a long message wraps instead of widening the
    // bar.
    lines->addWidget(m_errorLine, 1);
    column->addLayout(lines);

    // The print request goes to every bar, and printIfActive lets only the one in the active
    // window act on it.
    connect(AppEvents::instance(), &AppEvents::printSong, this, &SongActionsView::printIfActive);
    // Applies the initial visibility before the bar is first shown.
    rebuild();
}

void SongActionsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hide reports false for the same bar, so print availability follows the bar's visibility.
    PrintAvailability::instance()->setSongShown(this, true);
}

void SongActionsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    PrintAvailability::instance()->setSongShown(this, false);
}

void SongActionsView::printIfActive()
{
    // With several windows open, only the visible bar in the active window prints.
    if (isVisible() && window() == QApplication::activeWindow())
        printSong();
}

bool SongActionsView::event(QEvent *event)
{
    // The base class runs first, so parentWidget() already returns the new parent when the
    // shortcut is placed.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange)
        placeShortcut();
    return handled;
}

void SongActionsView::placeShortcut()
{
    // Owned by the widget that holds the bar (the song screen beside it), else by the bar; it
    // works anywhere in the window while that screen shows (from the song list beside it too).
    QWidget *scope = parentWidget() ? parentWidget() : this;
    // If the shortcut is already owned by this scope, it is kept rather than duplicated.
    if (m_copyShortcut && m_copyShortcut->parent() == scope)
        return;
    // Deleting the old shortcut stops it firing copyLyrics from a screen the bar has left. A null
    // QPointer makes this a no-op.
    delete m_copyShortcut.data();
    m_copyShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), scope);
    connect(m_copyShortcut, &QShortcut::activated, this, &SongActionsView::copyLyrics);
}

const SongActionsView::State &SongActionsView::shown() const
{
    // Songs without an entry read as this shared default state; it is static so the returned
    // reference stays valid.
    static const State idle;
    const auto found = m_states.constFind(keyOf(m_song));
    return found == m_states.cend() ? idle : *found;
}

void SongActionsView::setSong(const Song &song)
{
    const QString previous = keyOf(m_song);
    m_song = song;
    // When the key changes, the old key goes through changed() so an emptied entry is pruned. The
    // new key then refreshes the lines and buttons either way.
    if (previous != keyOf(m_song))
        changed(previous);
    changed(keyOf(m_song));
}

void SongActionsView::changed(const QString &key)
{
    const bool isShown = key == keyOf(m_song);
    if (!isShown) {
        const auto found = m_states.constFind(key);
        // A state left in the background is dropped only once nothing in it remains to show.
        if (found != m_states.cend() && found->isEmpty())
            m_states.remove(key);
        return;
    }
    const State &state = shown();
    m_errorLine->setFailure(state.refineError);
    if (state.exportMessage) {
        m_messageLine->showMessage(*state.exportMessage, 0);
        m_messageLine->setAccessibleName(*state.exportMessage);
    } else {
        m_messageLine->clearMessage();
        m_messageLine->setAccessibleName(QString());
    }
    rebuild();
    // Emitted after every change to the shown song's state, including the refresh on setSong.
    Q_EMIT stateChanged();
}

void SongActionsView::deliver(const QPointer<SongActionsView> &self, const QString &key, const SongCallback &onRefined,
                              const Song &song)
{
    // Skipped when the bar has moved on to another song. When the bar itself is gone, the callback
    // still runs. Example: refine started on song A; if the bar now shows B, the host isn't handed
    // the refined A.
    if (!onRefined || (self && keyOf(self->m_song) != key))
        return;
    // A copy: the host may replace this bar from inside the callback.
    const SongCallback callback = onRefined;
    callback(song);
}

void SongActionsView::rebuild()
{
    const State &state = shown();
    const bool hasId = m_song.id.has_value();
    for (QWidget *widget : std::as_const(m_idOnly))
        widget->setVisible(hasId);
    // Export keeps the focus through its own spell (the save dialog included); its menu
    // answers nothing meanwhile.
    BusyFocus::setBusy(m_exportButton, state.exporting);
    // The menu actions and save as version share the exporting flag, so neither can start while an
    // export or a save runs.
    for (QAction *item : m_exportButton->menu()->actions())
        item->setEnabled(!state.exporting);
    m_saveVersionButton->setEnabled(!state.exporting);
    // The button and its spinner swap places, and both stay hidden for a song without an id.
    m_refineButton->setVisible(hasId && !state.refining);
    m_refineSpinner->setVisible(hasId && state.refining);
    m_studioButton->setVisible(hasId && !state.sending);
    m_studioSpinner->setVisible(hasId && state.sending);
}

void SongActionsView::setExporting(const QString &key, bool on)
{
    stateOf(key).exporting = on;
    changed(key);
}

void SongActionsView::setRefining(const QString &key, bool on)
{
    stateOf(key).refining = on;
    changed(key);
}

void SongActionsView::setSendingToStudio(const QString &key, bool on)
{
    stateOf(key).sending = on;
    changed(key);
}

void SongActionsView::setRefineError(const QString &key, const std::optional<QString> &error)
{
    stateOf(key).refineError = error;
    changed(key);
}

void SongActionsView::setExportMessage(const QString &key, const std::optional<QString> &message)
{
    stateOf(key).exportMessage = message;
    changed(key);
}

void SongActionsView::showExportMessage(const QString &key, const QString &text, int durationMs,
                                        std::function<void()> done)
{
    // A success clears the bar's error line.
    setRefineError(key, std::nullopt);
    setExportMessage(key, text);
    // Each success clears the line after its own wait, whatever replaced it meanwhile.
    QTimer::singleShot(durationMs, this, [this, key, done = std::move(done)] {
        // done() runs after the message is cleared. The callers use it to drop the busy flag, so
        // the buttons stay disabled until the message goes.
        setExportMessage(key, std::nullopt);
        done();
    });
}

void SongActionsView::copyLyrics()
{
    // A song with no lyrics leaves the clipboard untouched.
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
    // Needs an id and no export already running for the shown song.
    if (!m_song.id || isExporting())
        return;
    const QString key = keyOf(m_song);
    setExporting(key, true);
    setExportMessage(key, std::nullopt);
    // The task is started and not awaited; control comes back here at its first suspension, and
    // the bar's state tracks it from then on.
    runExport(QPointer<SongActionsView>(this), m_backend, *m_song.id, format, ext, m_song.title);
}

// Everything is taken by value because the coroutine outlives the caller's arguments.
QCoro::Task<> SongActionsView::runExport(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend, QString id,
                                         QString format, QString ext, std::optional<QString> title)
{
    std::optional<QString> text;
    QString failure;
    try {
        // A missing backend is thrown, so it reaches the error line through the same catch as any
        // failed call.
        if (!backend)
            throw RPCClientError::processNotRunning();
        auto exporting = backend->exportSong(id, format);
        text = co_await exporting;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    // After the await, the bar may be gone; the result is then dropped.
    if (!self)
        co_return;
    // With no text, the failure goes on the error line and the busy flag is cleared.
    if (!text) {
        self->setRefineError(id, failure);
        self->setExporting(id, false);
        co_return;
    }
    // The save dialog is asked only once the text has arrived, so a cancelled dialog just discards
    // it.
    const QString path = self->m_seams.fileDialogs().saveFile(
        self, u"Export Song"_s, SongExportText::fileName(title, ext), u"Plain Text (*.txt *.md *.json)"_s);
    // Checked again, because the bar may be gone by the time the dialog returns.
    if (!self)
        co_return;
    if (path.isEmpty()) {
        self->setExporting(id, false);
        co_return;
    }
    // writeText returns a description only on failure, and that description goes on the error
    // line.
    if (const std::optional<QString> error = ExportFiles::writeText(path, *text)) {
        self->setRefineError(id, *error);
        self->setExporting(id, false);
        co_return;
    }
    // The export stays busy until the confirmation times out.
    self->showExportMessage(id, u"Exported!"_s, exportMessageMs, [self, id] {
        if (self)
            self->setExporting(id, false);
    });
}

void SongActionsView::exportPDF()
{
    if (isExporting())
        return;
    // The PDF path is asked for before anything is marked busy, so cancelling leaves nothing to
    // undo.
    const QString path = m_seams.fileDialogs().saveFile(
        this, u"Export as PDF"_s, SongExportText::fileName(m_song.title, u"pdf"_s), u"PDF (*.pdf)"_s);
    if (path.isEmpty())
        return;
    const QString key = keyOf(m_song);
    setExporting(key, true);
    runPdfExport(QPointer<SongActionsView>(this), key, m_song, path);
}

QCoro::Task<> SongActionsView::runPdfExport(QPointer<SongActionsView> self, QString key, Song song, QString path)
{
    // Laid out and written on a worker thread: a long song keeps the window answering.
    auto writing = ExportFiles::inBackground([song, path]() -> std::optional<QString> {
        QString error;
        if (SongPrintView(song).writePdf(path, &error))
            return std::nullopt;
        return error;
    });
    const std::optional<QString> error = co_await writing;
    if (!self)
        co_return;
    if (error) {
        self->setRefineError(key, *error);
        self->setExporting(key, false);
        co_return;
    }
    self->showExportMessage(key, u"Exported!"_s, exportMessageMs, [self, key] {
        if (self)
            self->setExporting(key, false);
    });
}

void SongActionsView::printSong()
{
    const QString key = keyOf(m_song);
    // The error is cleared first, so only this print's failure, if any, is shown.
    setRefineError(key, std::nullopt);
    const PrintService::Outcome outcome = m_seams.printService().print(this, SongPrintView(m_song).printJob());
    if (outcome.failed())
        setRefineError(key, outcome.failure);
}

void SongActionsView::saveAsNewVersion()
{
    if (!m_song.id || isExporting())
        return;
    const QString key = keyOf(m_song);
    setExporting(key, true);
    setExportMessage(key, std::nullopt);
    // The host's callback is passed in, so the new copy can be handed over even after the bar is
    // gone.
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
    // Without a copy, the failure text is shown and the busy flag cleared, but only while the bar
    // exists.
    if (!copy) {
        if (self) {
            self->setRefineError(id, failure);
            self->setExporting(id, false);
        }
        co_return;
    }
    // Delivered before the bar check, so the host receives the copy even when the bar is gone.
    deliver(self, id, onRefined, *copy);
    if (!self)
        co_return;
    // A host that now shows the copy shows the confirmation and the busy state with it.
    QString key = id;
    const QString copyKey = keyOf(*copy);
    // Example: the original's key is "a" and the copy's is "b". If the host now shows "b", busy
    // moves from "a" to "b" and the message goes on "b".
    if (copyKey != id && keyOf(self->m_song) == copyKey) {
        self->setExporting(id, false);
        self->setExporting(copyKey, true);
        key = copyKey;
    }
    self->showExportMessage(key, u"Version saved: "_s + copy->title.value_or(u"Untitled"_s), versionMessageMs,
                            [self, key] {
                                if (self)
                                    self->setExporting(key, false);
                            });
}

void SongActionsView::refine()
{
    // Refining has its own flag, so it can run alongside an export or a send.
    if (!m_song.id || isRefining())
        return;
    const QString key = keyOf(m_song);
    setRefining(key, true);
    setRefineError(key, std::nullopt);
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
        // The refined song is handed over first, and the busy flag is cleared afterwards on
        // whichever bar still exists.
        deliver(self, id, onRefined, *refined);
        if (self)
            self->setRefining(id, false);
    } else if (self) {
        self->setRefineError(id, failure);
        self->setRefining(id, false);
    }
}

void SongActionsView::sendToStudio()
{
    // Sending has its own flag, and starting it clears both the error line and the message line.
    if (!m_song.id || isSendingToStudio())
        return;
    const QString key = keyOf(m_song);
    setSendingToStudio(key, true);
    setRefineError(key, std::nullopt);
    setExportMessage(key, std::nullopt);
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
        // The prefix marks the failure as the studio's on the shared error line.
        self->setRefineError(id, u"Studio: "_s + failure);
        self->setSendingToStudio(id, false);
        co_return;
    }
    // The send stays busy until the confirmation times out, so it can't be repeated while the
    // message shows.
    self->showExportMessage(id, u"Sent to Studio!"_s, studioMessageMs, [self, id] {
        if (self)
            self->setSendingToStudio(id, false);
    });
}
