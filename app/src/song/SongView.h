#pragma once

// The song screen: one Song, read in view mode or changed in edit mode.
//
//     SongView(const Song &song, BackendViewModel *backend,
//              SongView::SongCallback onSongUpdated = {}, QWidget *parent = nullptr);
//     void setSong(const Song &song);
//
// Hosts (the Explore result pane, the library detail pane, the chat's song card, the song
// window) build it with the song, the shared BackendViewModel and, when they replace their
// shown song after an operation of the screen changed it, a callback that receives the
// changed song; without one the host keeps showing the song it passed. The screen never
// replaces its song on its own: a host that has a new song calls setSong(), which builds
// the presentation again (groups the user opened stay open). Showing the screen starts no
// work and loads nothing.
//
// A row of commands sits above the scroll area: in view mode the Theory menu (when the song
// has an id) and Edit (Ctrl+E); in edit mode Undo (Ctrl+Z), Redo (Ctrl+Shift+Z), Cancel
// (Escape) and Save (Ctrl+S). A song with an error has no commands. A shortcut answers only
// while its command is shown and enabled in a visible screen; when two visible screens of a
// window offer it, the one holding the focus answers.
//
// Edit mode fills the form from the stored draft of this song, or from the song. Every 30 s
// the form is stored as the song's draft (each song keeps its own); Save sends update_song and,
// when it succeeds, leaves edit mode, drops this song's draft and hands the returned song to
// the callback. Cancel leaves edit mode and drops this song's draft, asking first when the
// form holds changes. A restored draft is said in the form's status line. Another song given while
// editing, or the screen going away, ends the edit with the form kept as the draft. Save
// sends only the fields the user changed; a newer copy of the same song given while editing
// fills the fields the user has not touched, so an edit begun on an older copy never undoes
// changes made elsewhere.
//
// Busy state and errors belong to the song their operation was started for: a screen given
// another song shows that song's; an operation or save still running for the earlier song
// finishes for it, and the song it yields reaches the callback only while that song is shown.
// An update of the shown song that keeps its audio file keeps the player, playing or not.

#include "bridge/JSONValue.h"
#include "bridge/records/Song.h"
#include "song/core/EditSnapshot.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class AppSettings;
class AudioFileBox;
class BackendViewModel;
class FailureNotice;
class ProgressSpinner;
class QHBoxLayout;
class QKeySequence;
class QScrollArea;
class SongTheoryMenu;
class SongTheoryRunner;
class QTimer;
class QToolButton;
class QVBoxLayout;
class SongEditForm;

class SongView : public QWidget
{
    Q_OBJECT

public:
    using SongCallback = std::function<void(const Song &)>;

    SongView(const Song &song, BackendViewModel *backend, SongCallback onSongUpdated = {}, QWidget *parent = nullptr);
    ~SongView() override;

    const Song &song() const { return m_song; }
    // Shows another song (nothing happens when it equals the shown one).
    void setSong(const Song &song);

    BackendViewModel *backend() const { return m_backend; }
    const SongCallback &onSongUpdated() const { return m_onSongUpdated; }

    // The line under the notes naming a failed theory operation; none hides it.
    const std::optional<QString> &theoryError() const { return m_theoryError; }
    void setTheoryError(const std::optional<QString> &error);

    // A Theory-menu operation is running: the Theory menu is disabled meanwhile (Edit is not).
    bool isGeneratingTheory() const { return m_isGeneratingTheory; }
    void setGeneratingTheory(bool generating);

    // ---- Edit mode ---------------------------------------------------------------------

    bool isEditing() const { return m_isEditing; }
    bool isSaving() const { return m_isSaving; }
    // The description of the last failed save; shown under the form.
    const std::optional<QString> &saveError() const { return m_saveError; }

    void enterEditMode();
    // Sends the form; nothing happens for a song without id or while a save runs.
    void saveEdits();
    // Leaves edit mode and drops the song's draft, without asking.
    void cancelEditing();
    // The Cancel command (button or Escape): asks "Discard changes?" first when the form
    // differs from the song.
    void cancelAskingFirst();
    void performUndo();
    void performRedo();
    EditSnapshot currentSnapshot() const;
    // Writes the snapshot into the form without recording an undo step.
    void applySnapshot(const EditSnapshot &snapshot);
    void commitNewTag();
    // Whether the form holds edits that differ from the song.
    bool hasUnsavedEdits() const;
    // The shown song was deleted: the form keeps the text (to be copied) but no draft is
    // stored any more and Save sends nothing; a line says so.
    void markSongDeleted();
    bool isSongDeleted() const { return m_songDeleted; }

    // The song's stored draft; storing one leaves the other songs' drafts.
    static std::optional<EditSnapshot> loadDraft(const QString &songId);
    static void saveDraft(const QString &songId, const EditSnapshot &snapshot);

    // How often the form is stored as the draft while editing (30 s; tests shorten it).
    void setDraftInterval(std::chrono::milliseconds interval);
    bool isDraftTimerActive() const;

    QScrollArea *scrollArea() const { return m_scroll; }

Q_SIGNALS:
    // The backend answered the shown song's save with an error (a song deleted elsewhere is
    // one): the host may check that the song still exists.
    void saveRefused(const QString &songId);

public:
    // The view-mode presentation, rebuilt for every song (not shown while editing).
    QWidget *content() const { return m_content; }
    // The edit form; none before edit mode is first entered.
    SongEditForm *editForm() const { return m_form; }
    // The row of commands above the scroll area.
    QWidget *toolbar() const { return m_toolbar; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class Command { edit, undo, redo, cancel, save };

    static QString keyOf(const Song &song);
    // Makes the song's runner the shown one, its error and busy state the screen's.
    void useRunnerFor(const Song &song);
    // Drops the runner of a song no longer shown once it has nothing left to show.
    void forgetIdleRunner(const QString &key);
    void rebuild();
    void showMode();
    void ensureForm();
    void setEditing(bool editing);
    void followWhileEditing();
    void leaveEditKeepingDraft();
    void startAutoSave();
    void stopAutoSave();
    void writeDraft();
    void setSaving(bool saving);
    void saveSucceeded(const QString &id, const Song &saved);
    void saveFailed(const QString &error);
    static QCoro::Task<> runSave(QPointer<SongView> self, QPointer<BackendViewModel> backend,
                                 QPointer<AppSettings> settings, QString id, QMap<QString, JSONValue> fields);

    // The command row: its two groups are built again when the song's id or error changes,
    // and shown by mode.
    void buildToolbar();
    void orderFocusChain();
    void showCommands();
    // The Theory menu of view mode, over the screen's runner.
    QWidget *theoryMenuItem();
    QToolButton *commandButton(QWidget *group, Command command, const QString &text, const QString &symbol,
                               const QKeySequence &shortcut, const QString &name, const QString &hint);
    void updateCommands();
    void run(Command command);
    // A command's shortcut: only a shown and enabled command answers.
    void trigger(Command command);
    // The same shortcut offered by several visible screens of the window: the one holding the focus answers.
    void triggerAmbiguous(Command command);
    QToolButton *button(Command command) const { return m_buttons.value(command); }

    void buildError(QVBoxLayout *layout);
    void buildViewMode(QVBoxLayout *layout);
    QWidget *headerBlock();
    QWidget *songTagsView(const QStringList &tags, bool editable);
    QWidget *sourceAttributionView(const SongSourceInfo &info);
    QWidget *inspiredByBlock(const QStringList &nodeIds);
    QWidget *sectionBlock(const SongSection &section);
    // One box for all sections when they are too long to lay out whole; none otherwise.
    QWidget *longSectionsBlock(const QList<SongSection> &sections);
    QWidget *musicTheoryContent(const MusicTheory &theory);
    QWidget *guitarTabsContent(const QString &tabs);
    QWidget *instrumentationContent(const QStringList &instruments);
    QWidget *footer(const SongMeta &meta);
    QWidget *collapsible(const QString &title, QWidget *content, const QString &name);
    QWidget *divider();

    Song m_song;
    BackendViewModel *m_backend;
    SongCallback m_onSongUpdated;
    std::optional<QString> m_theoryError;
    QSet<QString> m_expandedGroups;
    QPointer<AppSettings> m_settings;
    QWidget *m_toolbar;
    QHBoxLayout *m_toolbarLayout;
    QWidget *m_viewCommands = nullptr;
    QWidget *m_editCommands = nullptr;
    // The song id and error state the command groups were built for.
    std::optional<std::pair<bool, std::optional<QString>>> m_toolbarShape;
    // A failed save and a failed theory operation, said under the command row.
    FailureNotice *m_saveFailure;
    FailureNotice *m_theoryFailure;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    // The song id the presentation was built for, and the audio box moved from the old
    // presentation into the new one while it is rebuilt.
    QString m_contentKey;
    QPointer<AudioFileBox> m_carriedAudio;

    bool m_isGeneratingTheory = false;
    QWidget *m_theoryItem = nullptr;
    // The theory operations of each song this screen has shown that still run or failed, by
    // song id; m_theoryRunner is the shown song's.
    QHash<QString, SongTheoryRunner *> m_runners;
    SongTheoryRunner *m_theoryRunner = nullptr;
    QPointer<SongTheoryMenu> m_theoryMenu;

    bool m_isEditing = false;
    bool m_isSaving = false;
    bool m_songDeleted = false;
    std::optional<QString> m_saveError;
    // The stored fields the edit began from (untouched ones follow newer copies): Save
    // sends only what differs from it.
    EditSnapshot m_editBase;
    int m_viewScroll = 0;
    SongEditForm *m_form = nullptr;
    QTimer *m_autoSaveTimer;
    QMap<Command, QToolButton *> m_buttons;
    ProgressSpinner *m_saveSpinner = nullptr;
};
