/*
 * The song screen: a toolbar of view and edit commands, two failure notices under it, and a scroll
 * area that holds either the read-only presentation of the song or the edit form. setSong sends
 * each song through a pool of SongTheoryRunner objects keyed by song id, so an operation that is
 * still running finishes for its own song, and then rebuilds the presentation and, when its shape
 * changes, the toolbar. An open edit either follows the new song's values or is stored as a draft
 * in AppSettings. A draft timer writes those drafts, and saveEdits starts the runSave coroutine,
 * whose result is dropped if the screen has moved to another song. Buttons answer clicks directly,
 * while their window shortcuts go through trigger, so a hidden or disabled command ignores its
 * keys.
 */
#include "SongView.h"

#include "AudioAnalysisPanel.h"
#include "AudioFileBox.h"
#include "CapsuleButton.h"
#include "CapsuleLabel.h"
#include "EcosystemPanel.h"
#include "HorizontalScrollBox.h"
#include "LabeledValueRow.h"
#include "LongTextView.h"
#include "SelectableText.h"
#include "SongEditForm.h"
#include "SongLabels.h"
#include "SongPalette.h"
#include "SongTheoryMenu.h"
#include "SongTheoryRunner.h"
#include "bridge/AppSettings.h"
#include "bridge/BackendViewModel.h"
#include "bridge/RPCClientError.h"
#include "shell/AppEvents.h"
#include "song/core/LyricsFormat.h"
#include "song/core/SongEditDraft.h"
#include "song/core/SongUpdateFields.h"
#include "song/core/SongViewTexts.h"
#include "song/core/TagRules.h"
#include "ui/BusyFocus.h"
#include "ui/CollapsibleSection.h"
#include "ui/Color.h"
#include "ui/Divider.h"
#include "ui/FailureNotice.h"
#include "ui/FlowLayout.h"
#include "ui/FocusChain.h"
#include "ui/Icons.h"
#include "ui/InfoBanner.h"
#include "ui/ProgressSpinner.h"
#include "ui/SymbolView.h"
#include "ui/TagChip.h"
#include "ui/TagRow.h"
#include "ui/core/ErrorText.h"
#include "ui/seams/Seams.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Margin in pixels around the song content. The failure notices and the error label also use it
// horizontally, so their text lines up with the song.
constexpr int screenPadding = 16;
// Default period of the draft timer: while editing, the form is written as a draft every 30
// seconds. setDraftInterval replaces it.
constexpr std::chrono::milliseconds draftInterval{30000};

int symbolSize(TextStyle style)
{
    // The symbol takes the pixel size that the text style's font resolves to, so an icon is as
    // tall as the text beside it.
    return QFontInfo(TextStyles::font(style)).pixelSize();
}

// A symbol and a text side by side, as one accessible element named by the text.
QWidget *iconLabel(const QString &symbol, const QString &text, TextStyle style, const QColor &symbolColor,
                   const QColor &textColor, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new SymbolView(symbol, symbolSize(style), symbolColor, widget), 0, Qt::AlignVCenter);
    QLabel *label = SongLabels::colored(text, style, textColor, widget);
    label->setWordWrap(false);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // The accessible name is the text alone. Callers such as buildError overwrite it when they
    // need a fuller name.
    widget->setAccessibleName(text);
    return widget;
}

// Builds a row with no margins and hands its layout back through layoutOut, which must point
// somewhere. Callers fill the layout and place the returned widget.
QWidget *hBox(QWidget *parent, int spacing, QHBoxLayout **layoutOut)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    *layoutOut = layout;
    return widget;
}

// The column counterpart of hBox, with the same contract for layoutOut.
QWidget *vBox(QWidget *parent, int spacing, QVBoxLayout **layoutOut)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    *layoutOut = layout;
    return widget;
}

// Colors are read from the given widget's palette, so callers pass the container whose palette the
// text will show in.
QColor secondaryColor(const QWidget *widget)
{
    return TextStyles::foreground(TextForeground::Secondary, widget->palette());
}

QColor tertiaryColor(const QWidget *widget)
{
    return TextStyles::foreground(TextForeground::Tertiary, widget->palette());
}

} // namespace

// Builds the fixed frame once: the toolbar, the two failure notices, then the scroll area, in that
// vertical order. The song-dependent parts follow, and useRunnerFor must come before rebuild and
// buildToolbar, because the theory menu item is built around m_theoryRunner.
SongView::SongView(const Song &song, BackendViewModel *backend, SongCallback onSongUpdated, QWidget *parent)
    : QWidget(parent),
      m_song(song),
      m_backend(backend),
      m_onSongUpdated(std::move(onSongUpdated)),
      m_settings(AppSettings::instance()),
      m_toolbar(new QWidget(this)),
      m_toolbarLayout(new QHBoxLayout(m_toolbar)),
      m_saveFailure(new FailureNotice(this)),
      m_theoryFailure(new FailureNotice(this)),
      m_scroll(new QScrollArea(this)),
      m_autoSaveTimer(new QTimer(this))
{
    setObjectName(u"songView"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar->setObjectName(u"songToolbar"_s);
    m_toolbarLayout->setContentsMargins(8, 4, 8, 4);
    m_toolbarLayout->setSpacing(4);
    // The stretch is added first and buildToolbar appends its groups after it, so the commands sit
    // at the right edge of the toolbar.
    m_toolbarLayout->addStretch(1);
    layout->addWidget(m_toolbar);
    // Failures of the commands above are said right under them, outside the scrolled song.
    m_saveFailure->setObjectName(u"saveError"_s);
    m_theoryFailure->setObjectName(u"theoryError"_s);
    for (FailureNotice *notice : {m_saveFailure, m_theoryFailure}) {
        notice->setContentsMargins(screenPadding, 4, screenPadding, 4);
        // The save notice sits above the theory notice; both stay outside the scroll area.
        layout->addWidget(notice);
    }
    m_scroll->setObjectName(u"songScroll"_s);
    m_scroll->setAccessibleName(u"Song"_s);
    // Resizable lets the content or the form take the viewport's width, so text wraps at the
    // visible width and not at its own size hint.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Long words wrap and guitar tabs scroll in their own box; anything still wider scrolls.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_scroll);
    useRunnerFor(m_song);
    // Only the interval is set here. The timer starts with startAutoSave when editing begins, and
    // each timeout writes the form as a draft.
    m_autoSaveTimer->setInterval(draftInterval);
    connect(m_autoSaveTimer, &QTimer::timeout, this, &SongView::writeDraft);
    rebuild();
    buildToolbar();
}

SongView::~SongView()
{
    // The draft timer goes with the screen; an edit still open is kept as the draft.
    m_autoSaveTimer->stop();
    // Only an open edit is written; writeDraft also skips a deleted song or one without an id.
    if (m_isEditing)
        writeDraft();
}

void SongView::setSong(const Song &song)
{
    // An identical song changes nothing, so a repeated delivery causes no rebuild and loses no
    // scroll position.
    if (song == m_song)
        return;
    // Only a song with the same non-empty id and no error counts as the same song. An update from
    // a theory operation on the shown song qualifies; another id, a song without an id, or an
    // error song does not.
    const bool sameSong = song.id && song.id == m_song.id && !song.error;
    // The edit is left before m_song is replaced, because writeDraft stores under m_song.id; doing
    // it after the assignment would file the old edit under the new song's id.
    if (m_isEditing && !sameSong)
        leaveEditKeepingDraft();
    // Save state belongs to one song and is cleared only when another song arrives. A save still
    // running for the old song reports nothing here, because runSave compares keys.
    if (!sameSong) {
        m_isSaving = false;
        m_songDeleted = false;
        m_saveError.reset();
        m_saveFailure->clearFailure();
    }
    m_song = song;
    // followWhileEditing compares the form with m_editBase, which at this point still holds the
    // previous version's values.
    if (m_isEditing && m_form)
        followWhileEditing();
    // The runner is switched before the rebuild and the toolbar, so a freshly built theory item is
    // bound to this song's runner.
    useRunnerFor(m_song);
    rebuild();
    buildToolbar();
    // When the toolbar keeps its shape, the menu is not rebuilt, so it is handed the new song
    // here.
    if (m_theoryMenu)
        m_theoryMenu->setSong(m_song);
}

QString SongView::keyOf(const Song &song)
{
    // All songs without an id share the empty key, and so they share one runner.
    return song.id.value_or(QString());
}

void SongView::useRunnerFor(const Song &song)
{
    // Runners live in m_runners by key. Only m_theoryRunner mirrors its state into this screen;
    // the others stay only while they run or hold an error.
    const QString key = keyOf(song);
    SongTheoryRunner *runner = m_runners.value(key);
    if (!runner) {
        // Songs reach the host only while the screen shows the song they were made for:
        // an operation still running for an earlier song finishes for that song alone.
        QPointer<SongView> self(this);
        runner = new SongTheoryRunner(
            m_backend, this,
            [self, key](const Song &updated) {
                // The host hears a song only if the screen still exists, still shows this key, and
                // has a callback.
                if (!self || keyOf(self->m_song) != key || !self->m_onSongUpdated)
                    return;
                // A copy is called, so the callable outlives the call even if the host replaces or
                // destroys this screen while handling the song.
                const SongCallback report = self->m_onSongUpdated;
                report(updated);
            },
            this);
        m_runners.insert(key, runner);
        // A background runner's error stays inside it; useRunnerFor shows it when that runner
        // becomes current again.
        connect(runner, &SongTheoryRunner::theoryErrorChanged, this, [this, runner](const std::optional<QString> &e) {
            if (runner == m_theoryRunner)
                setTheoryError(e);
        });
        // A background runner that finishes is handed to forgetIdleRunner, which keeps it only if
        // it ended with an error, so that error can show when its song returns.
        connect(runner, &SongTheoryRunner::isGeneratingTheoryChanged, this, [this, runner, key](bool generating) {
            if (runner == m_theoryRunner)
                setGeneratingTheory(generating);
            else if (!generating)
                forgetIdleRunner(key);
        });
    }
    // The runner receives every version of its song, including when it is already current.
    runner->setSong(song);
    if (runner == m_theoryRunner)
        return;
    SongTheoryRunner *previous = m_theoryRunner;
    m_theoryRunner = runner;
    // A previous runner that is idle and error-free goes now; one still running is dropped later
    // by its isGeneratingTheoryChanged connection. m_runners.key looks the runner up by value.
    if (previous)
        forgetIdleRunner(m_runners.key(previous));
    // The screen takes its busy and error state from the new runner, so returning to a song whose
    // operation still runs shows it busy again.
    setTheoryError(runner->theoryError());
    setGeneratingTheory(runner->isGeneratingTheory());
}

void SongView::forgetIdleRunner(const QString &key)
{
    SongTheoryRunner *runner = m_runners.value(key);
    // The current runner, a running one and one holding an error are kept. A key that is not in
    // the map yields null and nothing happens.
    if (!runner || runner == m_theoryRunner || runner->isGeneratingTheory() || runner->theoryError())
        return;
    m_runners.remove(key);
    // It may be reporting the end of its operation right now.
    runner->deleteLater();
}

void SongView::setTheoryError(const std::optional<QString> &error)
{
    // Only a change reaches the notice, so repeated equal errors do not redraw it.
    if (error == m_theoryError)
        return;
    m_theoryError = error;
    m_theoryFailure->setFailure(error);
}

void SongView::setGeneratingTheory(bool generating)
{
    // A change refreshes the commands, which marks the theory item busy or free.
    if (generating == m_isGeneratingTheory)
        return;
    m_isGeneratingTheory = generating;
    updateCommands();
}

void SongView::rebuild()
{
    // The scroll position is saved only when the presentation is what the scroll area shows (not
    // the form), so the next showMode can restore it.
    const bool shown = m_scroll->widget() && m_scroll->widget() == m_content;
    if (shown)
        m_viewScroll = m_scroll->verticalScrollBar()->value();
    // An update of the shown song that keeps its audio file keeps the player, playing or not.
    m_carriedAudio = nullptr;
    // A player is carried only for the same key, when the old content's box plays exactly the
    // song's audio path.
    if (m_content && m_contentKey == keyOf(m_song) && m_song.audioFile) {
        auto *box = m_content->findChild<AudioFileBox *>();
        if (box && box->audioPath() == *m_song.audioFile) {
            box->carryTo(this);
            m_carriedAudio = box;
        }
    }
    // The key is recorded before building, so the next rebuild can tell an update of this song
    // from a different song.
    m_contentKey = keyOf(m_song);
    // The old presentation may be running the slot that asked for this.
    if (QWidget *old = m_content) {
        // takeWidget removes the old content from the scroll area without deleting it, so the
        // deletion can wait for deleteLater.
        if (shown)
            m_scroll->takeWidget();
        old->hide();
        old->deleteLater();
    }
    m_content = new QWidget(this);
    // The new content stays hidden until showMode installs it in the scroll area; while editing,
    // it waits for the edit to end.
    m_content->hide();
    m_content->setObjectName(u"songContent"_s);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(screenPadding, screenPadding, screenPadding, screenPadding);
    layout->setSpacing(16);
    // An error song shows only its error, with none of the song's sections.
    if (m_song.error)
        buildError(layout);
    else
        buildViewMode(layout);
    layout->addStretch(1);
    showMode();
    if (m_carriedAudio) {
        // A carried player still parented to this screen was not placed by buildViewMode (for
        // example, the song now has an error or an empty audio path), so it is deleted. A player
        // placed in the new content ends its carry instead.
        if (m_carriedAudio->parent() == this)
            delete m_carriedAudio.data();
        else
            m_carriedAudio->endCarry();
    }
    m_carriedAudio = nullptr;
    orderFocusChain();
}

void SongView::showMode()
{
    // Swaps the form and the presentation in the scroll area without deleting either. The widget
    // taken out goes back under this screen, hidden, for later reuse.
    QWidget *wanted = m_isEditing ? static_cast<QWidget *>(m_form) : m_content;
    QWidget *current = m_scroll->widget();
    if (current == wanted)
        return;
    if (current) {
        if (current == m_content)
            m_viewScroll = m_scroll->verticalScrollBar()->value();
        m_scroll->takeWidget();
        current->setParent(this);
        current->hide();
    }
    m_scroll->setWidget(wanted);
    wanted->show();
    // The form always opens at its top; the presentation returns to the position saved when it was
    // last taken out.
    m_scroll->verticalScrollBar()->setValue(m_isEditing ? 0 : m_viewScroll);
    orderFocusChain();
}

void SongView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Put into a window (or another one) since it was made: its chain joined that window's.
    orderFocusChain();
}

void SongView::orderFocusChain()
{
    // The toolbar, then the song or its form: as they show, though the content and the
    // commands are made again (each new widget joins the end of the window's focus chain).
    FocusChain::placeAfter(this, {m_toolbar, m_scroll});
}

// ---- Edit mode ------------------------------------------------------------------------

std::optional<EditSnapshot> SongView::loadDraft(const QString &songId)
{
    // These static helpers use the application-wide settings instance rather than this screen's
    // m_settings.
    return SongEditDraft::load(*AppSettings::instance(), songId);
}

void SongView::saveDraft(const QString &songId, const EditSnapshot &snapshot)
{
    SongEditDraft::save(*AppSettings::instance(), songId, snapshot);
}

void SongView::ensureForm()
{
    // The form is built once, on first need, and kept for later edits. It stays hidden until
    // showMode shows it.
    if (m_form)
        return;
    m_form = new SongEditForm(this);
    m_form->hide();
    // A change in the form's history refreshes the Undo and Redo buttons. Undo and redo keys
    // pressed in the form go through trigger, so they obey the buttons' enabled state.
    connect(m_form, &SongEditForm::historyChanged, this, &SongView::updateCommands);
    connect(m_form, &SongEditForm::undoKeyPressed, this, [this] { trigger(Command::undo); });
    connect(m_form, &SongEditForm::redoKeyPressed, this, [this] { trigger(Command::redo); });
}

void SongView::enterEditMode()
{
    // An error song or a deleted song cannot be edited.
    if (m_song.error || m_songDeleted)
        return;
    std::optional<EditSnapshot> draft;
    if (m_song.id && m_settings)
        draft = SongEditDraft::load(*m_settings, *m_song.id);
    ensureForm();
    m_saveError.reset();
    m_saveFailure->clearFailure();
    m_editBase = EditSnapshot::fromSong(m_song);
    // A draft counts as restored only when it differs from the song. For example, a draft whose
    // fields all equal the current song starts as a plain edit, but one with a changed title
    // starts from that title, marked as restored.
    const bool restored = draft && *draft != m_editBase;
    m_form->start(draft.value_or(m_editBase), restored);
    setEditing(true);
    startAutoSave();
}

void SongView::setEditing(bool editing)
{
    // Focus is checked before the switch hides the widget that held it. Focus moves only when it
    // was inside this screen or nowhere and the screen is visible, so a screen out of view does
    // not take focus from elsewhere in the window.
    const bool focusInside = !QApplication::focusWidget() || isAncestorOf(QApplication::focusWidget());
    m_isEditing = editing;
    showMode();
    showCommands();
    if (!focusInside || !isVisible())
        return;
    if (editing)
        m_form->titleField()->setFocus(Qt::OtherFocusReason);
    else if (QToolButton *edit = button(Command::edit))
        edit->setFocus(Qt::OtherFocusReason);
}

// The shown song changed while it is edited: the fields still as the edit found them take
// the new values; those the user changed keep the user's.
void SongView::followWhileEditing()
{
    // For example, if the edit found the title "A", the user typed "B" and the song now says "C",
    // the form keeps "B". A genre left at "Rock" while the song changed to "Pop" becomes "Pop".
    const EditSnapshot base = EditSnapshot::fromSong(m_song);
    EditSnapshot form = m_form->snapshot();
    const auto follow = [](auto &field, const auto &before, const auto &now) {
        if (field == before)
            field = now;
    };
    follow(form.title, m_editBase.title, base.title);
    follow(form.genre, m_editBase.genre, base.genre);
    follow(form.mood, m_editBase.mood, base.mood);
    follow(form.bpm, m_editBase.bpm, base.bpm);
    follow(form.key, m_editBase.key, base.key);
    follow(form.lyrics, m_editBase.lyrics, base.lyrics);
    follow(form.notes, m_editBase.notes, base.notes);
    follow(form.tags, m_editBase.tags, base.tags);
    // The base moves to the new song, so Cancel's question and the save's changed fields compare
    // against what the song now is.
    m_editBase = base;
    // The snapshot is applied only when a field actually moved, so an update that touches no
    // edited field leaves the form alone.
    if (form != m_form->snapshot())
        m_form->applySnapshot(form);
}

void SongView::leaveEditKeepingDraft()
{
    // The timer stops first, so no timeout fires between writing this draft and leaving the edit.
    // The draft is kept for the next edit of this song.
    stopAutoSave();
    writeDraft();
    m_form->clearHistory();
    setEditing(false);
}

void SongView::cancelEditing()
{
    // Unlike leaving for another song, cancelling throws the edit away, draft included.
    if (!m_isEditing)
        return;
    m_saveError.reset();
    m_saveFailure->clearFailure();
    m_form->clearHistory();
    setEditing(false);
    stopAutoSave();
    if (m_song.id && m_settings)
        SongEditDraft::removeFor(*m_settings, *m_song.id);
    // clearFailure above also removed the deletion notice, so for a deleted song it is shown again
    // in its shorter form.
    if (m_songDeleted)
        m_saveFailure->showFailure(u"This song was deleted."_s);
}

// Cancel (the button or Escape) with changes in the form asks before they go; keeping on
// editing is the default answer.
void SongView::cancelAskingFirst()
{
    if (!m_isEditing)
        return;
    if (currentSnapshot() != m_editBase) {
        MessageBoxes::Message message;
        message.icon = MessageBoxes::Icon::Warning;
        message.title = u"Discard changes?"_s;
        message.text = u"Discard changes?"_s;
        message.informativeText = u"Your unsaved changes to this song will be lost."_s;
        message.buttons = {{u"Keep Editing"_s, MessageBoxes::Role::Cancel, true},
                           {u"Discard"_s, MessageBoxes::Role::Destructive}};
        const QPointer<SongView> self(this);
        // Asking can run a nested event loop, during which the screen may be destroyed or leave
        // the edit, so both are checked again. Only answer 1, the Discard button, goes on to
        // cancel.
        const int answer = Seams::current().messageBoxes().ask(this, message);
        if (!self || answer != 1 || !m_isEditing)
            return;
    }
    cancelEditing();
}

void SongView::startAutoSave()
{
    // Stopping before starting restarts a full interval even when the timer is already running.
    m_autoSaveTimer->stop();
    m_autoSaveTimer->start();
}

void SongView::stopAutoSave()
{
    m_autoSaveTimer->stop();
}

void SongView::setDraftInterval(std::chrono::milliseconds interval)
{
    m_autoSaveTimer->setInterval(interval);
}

bool SongView::isDraftTimerActive() const
{
    return m_autoSaveTimer->isActive();
}

bool SongView::hasUnsavedEdits() const
{
    // False outside an edit or before the form exists; otherwise it compares the form with the
    // song's values at the start of the edit or after the last follow.
    return m_isEditing && m_form && currentSnapshot() != m_editBase;
}

void SongView::markSongDeleted()
{
    // Repeated calls are ignored. The draft timer stops because a deleted song keeps no draft; the
    // form stays open so the edits can be copied, and updateCommands disables Save.
    if (m_songDeleted)
        return;
    m_songDeleted = true;
    stopAutoSave();
    m_saveFailure->showFailure(m_isEditing ? u"This song was deleted. Your edits stay here so you can copy them, "
                                             u"but they can no longer be saved."_s
                                           : u"This song was deleted."_s);
    updateCommands();
}

void SongView::writeDraft()
{
    // Nothing is written outside an edit, for a deleted song, a song without an id, or when no
    // settings object is set.
    if (m_isEditing && !m_songDeleted && m_song.id && m_settings)
        SongEditDraft::save(*m_settings, *m_song.id, currentSnapshot());
}

EditSnapshot SongView::currentSnapshot() const
{
    // With no form yet, an empty snapshot is returned.
    return m_form ? m_form->snapshot() : EditSnapshot();
}

void SongView::applySnapshot(const EditSnapshot &snapshot)
{
    ensureForm();
    m_form->applySnapshot(snapshot);
}

void SongView::commitNewTag()
{
    if (m_form)
        m_form->commitNewTag();
}

void SongView::performUndo()
{
    if (m_isEditing)
        m_form->undo();
}

void SongView::performRedo()
{
    if (m_isEditing)
        m_form->redo();
}

void SongView::saveEdits()
{
    // A second Save while one runs is ignored, and so is Save for an unsaved or deleted song.
    if (!m_isEditing || !m_song.id || m_isSaving || m_songDeleted)
        return;
    m_saveError.reset();
    m_saveFailure->clearFailure();
    setSaving(true);
    // Only fields that differ from m_editBase are sent. The coroutine is started and not awaited;
    // the button stays disabled through m_isSaving until it settles.
    runSave(QPointer<SongView>(this), m_backend, m_settings, *m_song.id,
            SongUpdateFields::changed(currentSnapshot(), m_editBase));
}

// This is static and holds only QPointers, so the save continues if the screen is destroyed and
// checks that the screen still exists before touching it.
QCoro::Task<> SongView::runSave(QPointer<SongView> self, QPointer<BackendViewModel> backend,
                                QPointer<AppSettings> settings, QString id, QMap<QString, JSONValue> fields)
{
    std::optional<Song> saved;
    QString failure;
    bool refused = false;
    try {
        // A missing backend fails the same way as a backend process that is not running, through
        // the shared catch below.
        if (!backend)
            throw RPCClientError::processNotRunning();
        auto updating = backend->updateSong(id, fields);
        saved = co_await updating;
    } catch (...) {
        // The exception is described first, then rethrown only to learn whether it was a
        // server-side RPC error; that case also emits saveRefused.
        failure = ErrorText::describe(std::current_exception());
        try {
            throw;
        } catch (const RPCClientError &error) {
            refused = error.errorCase() == RPCClientError::Case::serverError;
        } catch (...) {
        }
    }
    // A screen that has been given another song meanwhile shows nothing of this save.
    const bool shown = self && keyOf(self->m_song) == id;
    // A failed save leaves the edit open and the draft in place.
    if (!saved) {
        if (shown) {
            self->saveFailed(failure);
            if (refused)
                Q_EMIT self->saveRefused(id);
        }
        co_return;
    }
    if (shown) {
        // The saved song goes to the host through saveSucceeded; if the screen moved on, only the
        // draft is removed.
        self->saveSucceeded(id, *saved);
    } else if (settings) {
        // The edit is saved: its draft has served.
        SongEditDraft::removeFor(*settings, id);
    }
}

void SongView::saveSucceeded(const QString &id, const Song &saved)
{
    QPointer<SongView> self(this);
    // The edit ends before the host hears the saved song, so the song that comes back through
    // setSong finds no open edit to follow.
    if (m_isEditing)
        setEditing(false);
    stopAutoSave();
    if (m_settings)
        SongEditDraft::removeFor(*m_settings, id);
    if (m_onSongUpdated) {
        const SongCallback report = m_onSongUpdated;
        report(saved);
    }
    // The host's callback may have destroyed this screen, so setSaving runs only if it survived.
    if (self)
        setSaving(false);
}

void SongView::saveFailed(const QString &error)
{
    // The edit stays open with its changes, so the user can retry.
    m_saveError = error;
    m_saveFailure->showFailure(error);
    setSaving(false);
}

void SongView::setSaving(bool saving)
{
    m_isSaving = saving;
    updateCommands();
}

// ---- The command row ------------------------------------------------------------------

QWidget *SongView::theoryMenuItem()
{
    // A new menu is made on each toolbar rebuild, bound to the current runner. buildToolbar then
    // gives it its parent.
    m_theoryMenu = new SongTheoryMenu(m_theoryRunner);
    m_theoryMenu->setSong(m_song);
    return m_theoryMenu;
}

void SongView::buildToolbar()
{
    // The toolbar depends only on whether the song has an error and on its id. For example, a save
    // that returns the same song with new fields keeps the same buttons, and only their visibility
    // is refreshed.
    const std::pair<bool, std::optional<QString>> shape{m_song.error.has_value(), m_song.id};
    if (m_toolbarShape == shape) {
        showCommands();
        return;
    }
    m_toolbarShape = shape;
    for (QWidget *group : {m_viewCommands, m_editCommands}) {
        if (group) {
            // A command of the group may be running the slot that asked for this.
            group->hide();
            // Hidden at once so the old group disappears, and deleted later in case one of its
            // buttons is still running a slot.
            group->deleteLater();
        }
    }
    m_viewCommands = nullptr;
    m_editCommands = nullptr;
    m_theoryItem = nullptr;
    m_saveSpinner = nullptr;
    // The old buttons are about to be deleted, so they are forgotten here; button() then returns
    // null until the new ones are inserted.
    m_buttons.clear();

    // A song with an error offers no command.
    if (!m_song.error) {
        const auto group = [this] {
            auto *widget = new QWidget(m_toolbar);
            auto *row = new QHBoxLayout(widget);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(4);
            m_toolbarLayout->addWidget(widget);
            return widget;
        };

        m_viewCommands = group();
        m_viewCommands->setObjectName(u"viewCommands"_s);
        // The theory menu is offered only for a song with an id, since its operations take that
        // id.
        if (m_song.id) {
            if (QWidget *theory = theoryMenuItem()) {
                m_theoryItem = theory;
                theory->setParent(m_viewCommands);
                m_viewCommands->layout()->addWidget(theory);
            }
        }
        commandButton(m_viewCommands, Command::edit, u"Edit"_s, u"pencil"_s, QKeySequence(Qt::CTRL | Qt::Key_E),
                      u"Edit song"_s, u"Enter edit mode to modify lyrics, title, and metadata"_s);

        m_editCommands = group();
        m_editCommands->setObjectName(u"editCommands"_s);
        commandButton(m_editCommands, Command::undo, u"Undo"_s, u"arrow.uturn.backward"_s,
                      QKeySequence(Qt::CTRL | Qt::Key_Z), u"Undo"_s, QString());
        commandButton(m_editCommands, Command::redo, u"Redo"_s, u"arrow.uturn.forward"_s,
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), u"Redo"_s, QString());
        commandButton(m_editCommands, Command::cancel, u"Cancel"_s, QString(), QKeySequence(Qt::Key_Escape),
                      u"Cancel editing"_s, u"Discard changes and return to view mode"_s);
        QToolButton *save =
            commandButton(m_editCommands, Command::save, u"Save"_s, u"checkmark"_s, QKeySequence(Qt::CTRL | Qt::Key_S),
                          u"Save changes"_s, u"Save your edits to this song"_s);
        // While a save runs a small spinner takes the place of the label.
        auto *spinnerLayout = new QHBoxLayout(save);
        spinnerLayout->setContentsMargins(0, 0, 0, 0);
        m_saveSpinner = new ProgressSpinner(ProgressSpinner::Size::small, save);
        m_saveSpinner->setObjectName(u"saveSpinner"_s);
        m_saveSpinner->hide();
        spinnerLayout->addWidget(m_saveSpinner, 0, Qt::AlignCenter);
        // The minimum size is fixed at the size with the label, so swapping the label for the
        // spinner during a save does not shrink the button.
        save->setMinimumSize(save->sizeHint());
    }
    showCommands();
    orderFocusChain();
}

void SongView::showCommands()
{
    // With no groups (an error song), the whole toolbar is hidden.
    m_toolbar->setVisible(m_viewCommands != nullptr);
    if (m_viewCommands)
        m_viewCommands->setVisible(!m_isEditing);
    if (m_editCommands)
        m_editCommands->setVisible(m_isEditing);
    updateCommands();
}

QToolButton *SongView::commandButton(QWidget *group, Command command, const QString &text, const QString &symbol,
                                     const QKeySequence &shortcut, const QString &name, const QString &hint)
{
    auto *button = new QToolButton(group);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    // Commands without a symbol, such as Cancel, show text only.
    if (symbol.isEmpty()) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
        button->setIcon(Icons::icon(symbol));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    button->setAccessibleName(name);
    button->setAccessibleDescription(hint);
    group->layout()->addWidget(button);
    m_buttons.insert(command, button);
    // A click runs the command directly; the shortcut goes through trigger, which checks that the
    // button is visible and enabled.
    connect(button, &QToolButton::clicked, this, [this, command] { run(command); });

    // Owned by the button: it answers only while the button is visible and enabled.
    auto *keys = new QShortcut(shortcut, button);
    keys->setContext(Qt::WindowShortcut);
    connect(keys, &QShortcut::activated, this, [this, command] { trigger(command); });
    // Several song screens in one window can share these keys; the ambiguous case goes to the
    // screen that holds the focus.
    connect(keys, &QShortcut::activatedAmbiguously, this, [this, command] { triggerAmbiguous(command); });
    return button;
}

void SongView::updateCommands()
{
    // Each part checks for its widget, because this can run before the toolbar is built or for an
    // error song with no buttons.
    if (m_theoryItem)
        BusyFocus::setBusy(m_theoryItem, m_isGeneratingTheory);
    if (QToolButton *undo = button(Command::undo))
        undo->setEnabled(m_form && m_form->canUndo());
    if (QToolButton *redo = button(Command::redo))
        redo->setEnabled(m_form && m_form->canRedo());
    if (QToolButton *save = button(Command::save)) {
        save->setEnabled(!m_isSaving && !m_songDeleted);
        save->setText(m_isSaving ? QString() : u"Save"_s);
        save->setIcon(m_isSaving ? QIcon() : Icons::icon(u"checkmark"_s));
        // The spinner always exists alongside the Save button, since both are made together in
        // buildToolbar.
        m_saveSpinner->setVisible(m_isSaving);
    }
}

void SongView::run(Command command)
{
    switch (command) {
    case Command::edit:
        enterEditMode();
        break;
    case Command::undo:
        performUndo();
        break;
    case Command::redo:
        performRedo();
        break;
    case Command::cancel:
        cancelAskingFirst();
        break;
    case Command::save:
        saveEdits();
        break;
    }
}

void SongView::trigger(Command command)
{
    QToolButton *target = button(command);
    // Keys for a hidden group, or for a disabled Undo, Redo or Save, do nothing.
    if (!target || !target->isVisible() || !target->isEnabled())
        return;
    target->click();
    // Edit by its keys starts where the typing is, wherever the focus was in the window.
    if (command == Command::edit && m_isEditing && m_form && isVisible())
        m_form->titleField()->setFocus(Qt::ShortcutFocusReason);
}

void SongView::triggerAmbiguous(Command command)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    // The first visible screen that contains the focus receives the command. If none does, for
    // example when the focus is elsewhere in the window, no screen acts.
    for (SongView *view : window()->findChildren<SongView *>()) {
        if (view->isVisible() && view->isAncestorOf(focus)) {
            view->trigger(command);
            return;
        }
    }
}

void SongView::buildError(QVBoxLayout *layout)
{
    QWidget *error =
        iconLabel(u"exclamationmark.triangle"_s, *m_song.error, TextStyle::Body, Color::red(), Color::red(), m_content);
    error->setObjectName(u"songError"_s);
    error->layout()->setContentsMargins(screenPadding, screenPadding, screenPadding, screenPadding);
    // The label is the only QLabel that iconLabel makes, so the error text wraps instead of
    // widening the screen.
    error->findChild<QLabel *>()->setWordWrap(true);
    // The accessible name adds a prefix, so a screen reader announces the text as an error.
    error->setAccessibleName(u"Error: "_s + *m_song.error);
    layout->addWidget(error);
}

void SongView::buildViewMode(QVBoxLayout *layout)
{
    QWidget *owner = layout->parentWidget();
    const Song &song = m_song;

    // Blocks go in a fixed order; each optional block appears only when the song has that data,
    // and empty lists count as absent.
    layout->addWidget(headerBlock());

    if (song.tags && !song.tags->isEmpty())
        layout->addWidget(songTagsView(*song.tags, false));

    if (SongViewTexts::showsTheoryHint(song)) {
        auto *hint = new InfoBanner(u"music.note.tv"_s,
                                    u"No music theory generated yet. Use the Theory menu above to generate chords, "
                                    u"tabs, and ecosystem data."_s,
                                    owner);
        hint->setObjectName(u"theoryHint"_s);
        layout->addWidget(hint);
    }

    if (SongViewTexts::showsPostProductionHint(song)) {
        auto *hint = new InfoBanner(u"waveform.badge.magnifyingglass"_s,
                                    u"Audio analyzed — run 'Post-Production Ecosystem' from the Theory menu for DSP "
                                    u"and lighting suggestions based on the actual audio."_s,
                                    owner);
        hint->setObjectName(u"postProductionHint"_s);
        layout->addWidget(hint);
    }

    if (song.songSourceInfo)
        layout->addWidget(sourceAttributionView(*song.songSourceInfo));

    if (song.inspiredBy && !song.inspiredBy->isEmpty()) {
        layout->addWidget(divider());
        layout->addWidget(inspiredByBlock(*song.inspiredBy));
    }

    layout->addWidget(divider());

    if (song.structure) {
        // longSectionsBlock returns null for short lyrics, and then each section gets its own
        // block.
        if (QWidget *all = longSectionsBlock(*song.structure)) {
            layout->addWidget(all);
        } else {
            for (const SongSection &section : *song.structure)
                layout->addWidget(sectionBlock(section));
        }
    }

    if (song.musicTheory) {
        layout->addWidget(divider());
        layout->addWidget(collapsible(u"Music Theory"_s, musicTheoryContent(*song.musicTheory), u"musicTheoryGroup"_s));
    }

    if (song.guitarTabs && !song.guitarTabs->isEmpty())
        layout->addWidget(collapsible(u"Guitar Tabs"_s, guitarTabsContent(*song.guitarTabs), u"guitarTabsGroup"_s));

    if (song.instrumentation && !song.instrumentation->isEmpty())
        layout->addWidget(collapsible(u"Instrumentation"_s, instrumentationContent(*song.instrumentation),
                                      u"instrumentationGroup"_s));

    if (song.ecosystem)
        layout->addWidget(collapsible(u"Ecosystem Data"_s, new EcosystemPanel(*song.ecosystem), u"ecosystemGroup"_s));

    if (song.audioFile && !song.audioFile->isEmpty())
        layout->addWidget(m_carriedAudio ? m_carriedAudio.data() : new AudioFileBox(*song.audioFile, owner));

    if (song.audioMetadata)
        layout->addWidget(
            collapsible(u"Audio Analysis"_s, new AudioAnalysisPanel(*song.audioMetadata), u"audioAnalysisGroup"_s));

    if (song.notes && !song.notes->isEmpty()) {
        layout->addWidget(divider());
        QVBoxLayout *notesLayout = nullptr;
        QWidget *notes = vBox(owner, 8, &notesLayout);
        notes->setObjectName(u"notes"_s);
        notesLayout->addWidget(SongLabels::text(u"Notes"_s, TextStyle::Headline, TextForeground::Primary, notes));
        // Notes at or above the long-text threshold use LongTextView, the same view used for long
        // lyrics; shorter notes are a plain label.
        if (song.notes->size() >= LongTextView::longTextChars) {
            auto *text = new LongTextView(TextStyles::font(TextStyle::Callout),
                                          TextStyles::foreground(TextForeground::Secondary, palette()), notes);
            text->setObjectName(u"notesText"_s);
            text->setAccessibleName(u"Notes"_s);
            text->setText(*song.notes);
            notesLayout->addWidget(text);
        } else {
            notesLayout->addWidget(SongLabels::text(*song.notes, TextStyle::Callout, TextForeground::Secondary, notes));
        }
        layout->addWidget(notes);
    }

    if (song.meta)
        layout->addWidget(footer(*song.meta));
}

QWidget *SongView::headerBlock()
{
    QVBoxLayout *layout = nullptr;
    QWidget *header = vBox(m_content, 8, &layout);
    header->setObjectName(u"songHeader"_s);

    QLabel *title =
        SongLabels::text(SongViewTexts::title(m_song.title), TextStyle::Title, TextForeground::Primary, header);
    title->setObjectName(u"songTitle"_s);
    title->setFont(TextStyles::boldFont(TextStyle::Title));
    layout->addWidget(title);

    QHBoxLayout *rowLayout = nullptr;
    QWidget *row = hBox(header, 16, &rowLayout);
    row->setObjectName(u"songMetadata"_s);
    const QColor secondary = secondaryColor(header);
    // Each metadata item is a symbol and text in the secondary color; absent fields are skipped,
    // and the stretch keeps them packed to the left.
    const auto add = [&](const QString &symbol, const QString &text) {
        rowLayout->addWidget(iconLabel(symbol, text, TextStyle::Subheadline, secondary, secondary, row), 0,
                             Qt::AlignVCenter);
    };
    if (m_song.genre)
        add(u"music.note"_s, *m_song.genre);
    if (m_song.mood)
        add(u"heart"_s, *m_song.mood);
    if (m_song.bpm)
        add(u"metronome"_s, SongViewTexts::bpm(*m_song.bpm));
    if (m_song.key)
        add(u"tuningfork"_s, *m_song.key);
    rowLayout->addStretch(1);
    layout->addWidget(row);
    return header;
}

QWidget *SongView::songTagsView(const QStringList &tags, bool editable)
{
    auto *row = new TagRow(m_content);
    row->setObjectName(u"songTags"_s);
    // Tags here are display-only; editable also sets each chip's accessible hint.
    row->setRemovable(editable);
    row->setTags(tags);
    const QColor accent = Color::platformAccent(palette());
    for (TagChip *chip : row->chips()) {
        chip->setTint(accent);
        chip->setAccessibleTexts(TagRules::chipName(chip->text()), TagRules::chipHint(editable, false),
                                 TagRules::removeButtonName(chip->text()));
    }
    return row;
}

QWidget *SongView::sourceAttributionView(const SongSourceInfo &info)
{
    QVBoxLayout *layout = nullptr;
    QWidget *box = vBox(m_content, 4, &layout);
    box->setObjectName(u"sourceAttribution"_s);
    box->setAccessibleName(u"Source attribution"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    // The fill is the secondary text color at 6% opacity. The style sheet is scoped by object
    // name, so the children do not inherit the background or the border.
    const QColor fill = Color::withOpacity(secondaryColor(box), 0.06);
    box->setStyleSheet(
        u"#sourceAttribution { background-color: %1; border-radius: 6px; }"_s.arg(fill.name(QColor::HexArgb)));
    layout->setContentsMargins(8, 8, 8, 8);
    const QColor secondary = secondaryColor(box);
    const QColor tertiary = tertiaryColor(box);

    if (SongViewTexts::isArticleSource(info)) {
        const QList<ArticleSourceRef> articles = SongViewTexts::listedArticles(info);
        // An article source with no listed articles leaves the box empty, but it is still added to
        // the page.
        if (articles.isEmpty())
            return box;
        QHBoxLayout *headerLayout = nullptr;
        QWidget *header = hBox(box, 4, &headerLayout);
        headerLayout->addWidget(new SymbolView(u"antenna.radiowaves.left.and.right"_s, symbolSize(TextStyle::Caption),
                                               SongPalette::blue(), header),
                                0, Qt::AlignVCenter);
        QLabel *caption = SongLabels::colored(u"Inspired by articles:"_s, TextStyle::Caption, secondary, header);
        QFont semibold = caption->font();
        semibold.setWeight(QFont::DemiBold);
        caption->setFont(semibold);
        headerLayout->addWidget(caption, 0, Qt::AlignVCenter);
        headerLayout->addStretch(1);
        layout->addWidget(header);
        for (const ArticleSourceRef &article : articles) {
            QHBoxLayout *rowLayout = nullptr;
            QWidget *row = hBox(box, 4, &rowLayout);
            row->setObjectName(u"articleRow"_s);
            // A long title wraps; the source and the date stay on one line each.
            QLabel *title =
                SongLabels::colored(SongViewTexts::articleTitle(article), TextStyle::Caption, secondary, row);
            rowLayout->addWidget(title, 0, Qt::AlignVCenter);
            if (const auto source = SongViewTexts::articleSource(article)) {
                QLabel *label = SongLabels::colored(*source, TextStyle::Caption2, tertiary, row);
                label->setWordWrap(false);
                rowLayout->addWidget(label, 0, Qt::AlignVCenter);
            }
            if (const auto date = SongViewTexts::articleDate(article)) {
                QLabel *label = SongLabels::colored(*date, TextStyle::Caption2, tertiary, row);
                label->setWordWrap(false);
                rowLayout->addWidget(label, 0, Qt::AlignVCenter);
            }
            rowLayout->addStretch(1);
            layout->addWidget(row);
        }
        return box;
    }

    // A conversation source needs participants; without them the box stays empty.
    if (!info.participants || info.participants->isEmpty())
        return box;
    QWidget *participants =
        iconLabel(u"bubble.left.and.bubble.right"_s, SongViewTexts::participantsLine(*info.participants),
                  TextStyle::Caption, SongPalette::purple(), secondary, box);
    participants->findChild<QLabel *>()->setWordWrap(true);
    layout->addWidget(participants);
    QHBoxLayout *factsLayout = nullptr;
    QWidget *facts = hBox(box, 8, &factsLayout);
    facts->setObjectName(u"conversationFacts"_s);
    for (const QString &fact : SongViewTexts::conversationFacts(info)) {
        QLabel *label = SongLabels::colored(fact, TextStyle::Caption2, tertiary, facts);
        label->setWordWrap(false);
        factsLayout->addWidget(label, 0, Qt::AlignVCenter);
    }
    factsLayout->addStretch(1);
    layout->addWidget(facts);
    return box;
}

QWidget *SongView::inspiredByBlock(const QStringList &nodeIds)
{
    QVBoxLayout *layout = nullptr;
    QWidget *block = vBox(m_content, 4, &layout);
    block->setObjectName(u"inspiredBy"_s);
    block->setAccessibleName(SongViewTexts::inspiredByName(nodeIds.size()));
    layout->addWidget(SongLabels::text(u"Inspired by"_s, TextStyle::Caption, TextForeground::Secondary, block));
    auto *chips = new QWidget(block);
    auto *flow = new FlowLayout(chips, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &nodeId : nodeIds) {
        const QString label = SongViewTexts::graphNodeLabel(nodeId);
        auto *chip = new CapsuleButton(label, Color::brandAccent(), TextStyles::font(TextStyle::Caption),
                                       QMargins(8, 3, 8, 3), 0.15, chips);
        chip->setObjectName(u"graphNodeChip"_s);
        chip->setAccessibleName(SongViewTexts::graphChipName(label));
        // The connection's context is the chip, so it ends with the chip. The node id is copied
        // into the lambda, and a click asks the app to switch to the graph tab with that node
        // selected.
        connect(chip, &QAbstractButton::clicked, chip, [nodeId] {
            TabNavigationPayload payload;
            payload.graphNodeIds = QStringList{nodeId};
            AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::graph, payload});
        });
        flow->addWidget(chip);
    }
    layout->addWidget(chips);
    return block;
}

QWidget *SongView::sectionBlock(const SongSection &section)
{
    QVBoxLayout *layout = nullptr;
    QWidget *block = vBox(m_content, 4, &layout);
    block->setObjectName(u"songSection"_s);
    layout->setContentsMargins(0, 0, 0, 8);
    QLabel *header = SongLabels::colored(LyricsFormat::sectionHeader(section.section), TextStyle::Headline,
                                         Color::brandAccent(), block);
    header->setObjectName(u"sectionHeader"_s);
    layout->addWidget(header);
    if (section.chords && !section.chords->isEmpty()) {
        QLabel *chords = SongLabels::colored(*section.chords, TextStyle::Callout, Color::brandSecondary(), block);
        chords->setObjectName(u"sectionChords"_s);
        chords->setFont(SongLabels::monospaced(TextStyle::Callout));
        layout->addWidget(chords);
    }
    SelectableText *lyrics =
        SongLabels::selectable(LyricsFormat::withLineBreaks(section.lyrics), TextStyles::font(TextStyle::Body), block);
    lyrics->setObjectName(u"sectionLyrics"_s);
    layout->addWidget(lyrics);
    return block;
}

QWidget *SongView::longSectionsBlock(const QList<SongSection> &sections)
{
    // Many or long sections show as one text in a box of its own, laid out as it scrolls into
    // view: the headers and chords in their colours, selectable and copied as one text.
    qsizetype size = 0;
    // Section names, lyrics and chords are counted. For example, a name of 5 characters, lyrics of
    // 300 and chords of 20 add 325 to the total that is compared with the threshold.
    for (const SongSection &section : sections)
        size += section.section.size() + section.lyrics.size() + (section.chords ? section.chords->size() : 0);
    if (size < LongTextView::longTextChars)
        return nullptr;
    const LongTextView::Style header{TextStyles::font(TextStyle::Headline), Color::brandAccent()};
    const LongTextView::Style chords{SongLabels::monospaced(TextStyle::Callout), Color::brandSecondary()};
    // Put together with the document, off the GUI thread.
    const auto compose = [sections, size, header, chords] {
        LongTextView::Content content;
        QString &text = content.text;
        // Each section is reserved 24 extra characters for its formatted header and the
        // separators; spans are reserved two per section, a header and chords.
        text.reserve(size + sections.size() * 24);
        content.spans.reserve(sections.size() * 2);
        // Each span starts at the text's length just before its part is appended. The second
        // section's header span therefore starts after the first section and the "\n\n" that
        // separates them.
        for (const SongSection &section : sections) {
            if (!text.isEmpty())
                text += u"\n\n"_s;
            const QString name = LyricsFormat::sectionHeader(section.section);
            content.spans.append(LongTextView::Span{text.size(), name.size(), header});
            text += name;
            if (section.chords && !section.chords->isEmpty()) {
                text += u'\n';
                content.spans.append(LongTextView::Span{text.size(), section.chords->size(), chords});
                text += *section.chords;
            }
            text += u'\n';
            text += LyricsFormat::withLineBreaks(section.lyrics);
        }
        return content;
    };
    // setContent receives the compose function rather than a finished text; the function copies
    // everything it needs and touches nothing of this screen.
    auto *box = new LongTextView(TextStyles::font(TextStyle::Body),
                                 TextStyles::foreground(TextForeground::Primary, palette()), m_content);
    box->setObjectName(u"sectionsText"_s);
    box->setAccessibleName(u"Lyrics"_s);
    box->setContent(compose);
    return box;
}

QWidget *SongView::musicTheoryContent(const MusicTheory &theory)
{
    QVBoxLayout *layout = nullptr;
    // Made without a parent; collapsible places it through setContent.
    QWidget *content = vBox(nullptr, 6, &layout);
    if (theory.chordProgression)
        layout->addWidget(new LabeledValueRow(u"Progression"_s, *theory.chordProgression, TextStyle::Callout, content));
    if (theory.chordProgressionAnalysis)
        layout->addWidget(
            SongLabels::text(*theory.chordProgressionAnalysis, TextStyle::Caption, TextForeground::Secondary, content));
    if (theory.scale)
        layout->addWidget(new LabeledValueRow(u"Scale"_s, *theory.scale, TextStyle::Callout, content));
    if (theory.timeSignature)
        layout->addWidget(new LabeledValueRow(u"Time Signature"_s, *theory.timeSignature, TextStyle::Callout, content));
    if (theory.suggestedTempoFeel)
        layout->addWidget(new LabeledValueRow(u"Feel"_s, *theory.suggestedTempoFeel, TextStyle::Callout, content));
    return content;
}

QWidget *SongView::guitarTabsContent(const QString &tabs)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = vBox(nullptr, 8, &layout);
    // Tab lines keep their columns: a line wider than the page scrolls in its own box.
    QLabel *text = SongLabels::unwrapped(tabs, SongLabels::monospaced(TextStyle::Caption), nullptr);
    text->setObjectName(u"guitarTabsText"_s);
    auto *box = new HorizontalScrollBox(text, content);
    box->setObjectName(u"guitarTabsScroll"_s);
    layout->addWidget(box);
    auto *copy = new QPushButton(u"Copy Tabs"_s, content);
    copy->setObjectName(u"copyTabsButton"_s);
    copy->setToolTip(u"Copy guitar tablature to clipboard"_s);
    copy->setFont(TextStyles::font(TextStyle::Caption));
    copy->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The tabs are copied into the lambda, so the button copies the text it was built with even
    // after the song changes.
    connect(copy, &QPushButton::clicked, copy, [tabs] { Seams::current().clipboard().setText(tabs); });
    layout->addWidget(copy, 0, Qt::AlignLeft);
    return content;
}

QWidget *SongView::instrumentationContent(const QStringList &instruments)
{
    auto *content = new QWidget;
    auto *flow = new FlowLayout(content, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    QFont font = TextStyles::font(TextStyle::Caption);
    font.setWeight(QFont::Medium);
    for (const QString &instrument : instruments) {
        auto *chip = new CapsuleLabel(instrument, SongPalette::teal(), font, QMargins(8, 3, 8, 3), 0.15, content);
        chip->setObjectName(u"instrumentChip"_s);
        flow->addWidget(chip);
    }
    return content;
}

QWidget *SongView::footer(const SongMeta &meta)
{
    QHBoxLayout *layout = nullptr;
    QWidget *row = hBox(m_content, 4, &layout);
    row->setObjectName(u"songFooter"_s);
    layout->addStretch(1);
    const QColor tertiary = tertiaryColor(row);
    QLabel *generated = SongLabels::colored(SongViewTexts::footer(meta), TextStyle::Caption, tertiary, row);
    generated->setWordWrap(false);
    layout->addWidget(generated);
    if (SongViewTexts::isAgentic(meta)) {
        QLabel *agentic = SongLabels::colored(u"(agentic)"_s, TextStyle::Caption, tertiary, row);
        agentic->setWordWrap(false);
        layout->addWidget(agentic);
    }
    return row;
}

QWidget *SongView::collapsible(const QString &title, QWidget *content, const QString &name)
{
    // The group starts expanded if one with the same title was expanded before. m_expandedGroups
    // outlives rebuilds, so an update does not close open groups.
    auto *group = new CollapsibleSection(title, m_content, m_expandedGroups.contains(title));
    group->setObjectName(name);
    group->setContent(content);
    connect(group, &CollapsibleSection::expandedChanged, this, [this, title](bool expanded) {
        if (expanded)
            m_expandedGroups.insert(title);
        else
            m_expandedGroups.remove(title);
    });
    return group;
}

QWidget *SongView::divider()
{
    // Divider lines all belong to the current content and go with it on the next rebuild.
    QFrame *line = Divider::horizontal(m_content);
    line->setObjectName(u"divider"_s);
    return line;
}
