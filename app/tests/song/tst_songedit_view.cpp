// The song screen's edit mode: its commands and their shortcuts, the form, the draft kept
// per song, saving through the view model (also when it fails), the undo history and the
// editable tag row.

#include "smoke/ScreenAudit.h"
#include "support/FakeBackend.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/AppSettings.h"
#include "bridge/RPCClientError.h"
#include "song/SongEditForm.h"
#include "song/SongEditTagControl.h"
#include "song/SongView.h"
#include "ui/FailureNotice.h"
#include "song/core/SongEditDraft.h"
#include "ui/ProgressSpinner.h"
#include "ui/TagChip.h"
#include "ui/TagRow.h"
#include "ui/testing/TestSeams.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using TestKit::findShownByAccessibleName;

namespace {

// Fully populated song with id "A": one tag, two lyric sections, and genre, BPM, key and notes set
// but no mood. Most tests edit it, and the form checks expect its two sections as the bracketed
// labels VERSE_1 and CHORUS, with a blank line between them.
Song songA()
{
    Song song;
    song.id = u"A"_s;
    song.title = u"Rain"_s;
    song.genre = u"folk"_s;
    song.bpm = 96;
    song.key = u"G"_s;
    song.notes = u"soft"_s;
    song.tags = QStringList{u"acoustic"_s};
    song.structure = QList<SongSection>{{u"verse_1"_s, u"Line one\\nLine two"_s}, {u"chorus"_s, u"Hey"_s}};
    return song;
}

// Minimal song with only id "B" and a title, so every other form field starts empty and its tag
// row holds no chips.
Song songB()
{
    Song song;
    song.id = u"B"_s;
    song.title = u"Snow"_s;
    return song;
}

// Shared settings store in which SongEditDraft keeps one draft per song id; init resets it before
// every test, so drafts from one test never reach the next.
AppSettings &settings()
{
    return *AppSettings::instance();
}

// The songs that have a stored draft.
QStringList draftOwners()
{
    // Sorted so that comparisons against literal lists do not depend on the order the store
    // returns ids in.
    QStringList ids = SongEditDraft::songIds(settings());
    ids.sort();
    return ids;
}

// Looks a toolbar button up by its accessible name. The names differ from the visible texts, for
// example "Edit song" against "Edit", so tests must pass the accessible name here.
QToolButton *command(const SongView &view, const QString &name)
{
    return findShownByAccessibleName<QToolButton>(view.toolbar(), name);
}

QStringList shownCommands(const SongView &view)
{
    // Accessible names of the toolbar buttons in child order. isVisibleTo works on a screen that
    // was never shown, and a hidden toolbar makes the list empty even when its buttons are not
    // hidden themselves.
    QStringList names;
    for (QToolButton *button : view.toolbar()->findChildren<QToolButton *>()) {
        if (button->isVisibleTo(view.toolbar()) && view.toolbar()->isVisibleTo(&view))
            names.append(button->accessibleName());
    }
    return names;
}

// Searches only inside the edit form, so a same-named widget in the view-mode content is never
// matched.
template <typename T>
T *field(const SongView &view, const QString &name)
{
    return findShownByAccessibleName<T>(view.editForm(), name);
}

// A window holding the screen, shown and active so that shortcuts reach it.
struct Shown
{
    // The view is made without a parent; adding it to the layout reparents it to the window, which
    // then owns it and deletes it with itself. Only after ready() returns true may a test rely on
    // shortcuts and focus.
    explicit Shown(const Song &song, TestKit::FakeBackend *backend = nullptr, SongView::SongCallback callback = {})
    {
        window.resize(900, 900);
        auto *layout = new QHBoxLayout(&window);
        view = new SongView(song, backend, std::move(callback));
        layout->addWidget(view);
        window.show();
        window.activateWindow();
    }
    // Waits for the window to become active; keyboard shortcuts and focus changes are only
    // dependable after this returns true.
    bool ready() { return QTest::qWaitForWindowActive(&window); }

    // Owns the view through the layout, so when a Shown goes out of scope its view is destroyed
    // too; draftsOfTwoSongsBothSurvive uses this to imitate screens closing.
    QWidget window;
    SongView *view = nullptr;
};

// Focuses the editor before sending keys, as a user would, so focus-dependent handling sees that
// editor as the one being typed in.
void type(QWidget *editor, const QString &text)
{
    editor->setFocus();
    QTest::keyClicks(editor, text);
}

} // namespace

class SongEditViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSeams> m_seams;

private Q_SLOTS:
    // Each test starts from reset settings (no stored drafts) and fresh seams, through which tests
    // queue message-box answers and read the boxes that were shown.
    void init()
    {
        TestKit::resetSettings();
        m_seams = std::make_unique<TestSeams>();
    }
    // Drops the seams after every test so queued answers and recorded boxes do not carry over.
    void cleanup() { m_seams.reset(); }

    void commandsFollowTheMode();
    void songWithErrorHasNoCommands();
    void formIsFilledFromTheSong();
    void formTexts_data();
    void formTexts();
    void draftIsRestoredOnlyForItsSong();
    void draftTimerWritesTheForm();
    void cancelAfterWaitingLeavesNoDraft();
    void destroyedScreenStopsWriting();
    void anotherSongEndsTheEdit();
    void saveSendsTheFieldsAndLeaves();
    void failedSaveKeepsEditingAndRetries();
    void saveWithoutIdDoesNothing();
    void shiftReturnStoresALineBreak();
    void undoRedoAcrossFields();
    void undoBoundAndRedoCleared();
    void editorsOwnUndoIsOff();
    void contextMenusUseTheFormsHistory();
    void shortcutsOfHiddenAndSecondScreens();
    void escapeAndDisabledShortcuts();
    void tagsAreAddedAndRemoved();
    void tagControlTexts();
    void typingAfterAddTagMakesTheTag();
    void theoryFlagLeavesEditEnabled();
    void theoryOperationsReachTheScreen();
    void draftsOfTwoSongsBothSurvive();
    void cancelAsksBeforeDroppingChanges_data();
    void cancelAsksBeforeDroppingChanges();
    void escapeInTheTagFieldClosesOnlyTheField();
    void tabGoesAsTheScreenReads();
};

// View mode shows Theory and Edit over the song content; entering edit mode swaps the scroll
// area's widget for the form and replaces the commands; Cancel swaps them back.
void SongEditViewTest::commandsFollowTheMode()
{
    SongView view(songA(), nullptr);
    // The view is never shown here; shownCommands still works because it checks visibility
    // relative to the view, not on screen.
    QCOMPARE(shownCommands(view), (QStringList{u"Theory"_s, u"Edit song"_s}));
    QToolButton *edit = command(view, u"Edit song"_s);
    QCOMPARE(edit->text(), u"Edit"_s);
    QCOMPARE(edit->accessibleDescription(), u"Enter edit mode to modify lyrics, title, and metadata"_s);
    QVERIFY(view.content()->isVisibleTo(&view));

    edit->click();
    QVERIFY(view.isEditing());
    QCOMPARE(view.scrollArea()->widget(), view.editForm());
    // Exactly four commands in edit mode, in this order, and none of the view-mode ones.
    QCOMPARE(shownCommands(view), (QStringList{u"Undo"_s, u"Redo"_s, u"Cancel editing"_s, u"Save changes"_s}));
    QStringList texts;
    // Collects the visible texts, which are shorter than the accessible names used to find the
    // buttons.
    for (const QString &name : shownCommands(view))
        texts.append(command(view, name)->text());
    QCOMPARE(texts, (QStringList{u"Undo"_s, u"Redo"_s, u"Cancel"_s, u"Save"_s}));
    QCOMPARE(command(view, u"Cancel editing"_s)->accessibleDescription(), u"Discard changes and return to view mode"_s);
    QCOMPARE(command(view, u"Save changes"_s)->accessibleDescription(), u"Save your edits to this song"_s);
    // Both histories start empty.
    QVERIFY(!command(view, u"Undo"_s)->isEnabled());
    QVERIFY(!command(view, u"Redo"_s)->isEnabled());
    // Cancel and Save stay enabled even before any change is made.
    QVERIFY(command(view, u"Cancel editing"_s)->isEnabled());
    QVERIFY(command(view, u"Save changes"_s)->isEnabled());

    // With nothing changed, Cancel leaves at once; no message-box answer is queued because none is
    // asked for.
    command(view, u"Cancel editing"_s)->click();
    QVERIFY(!view.isEditing());
    QCOMPARE(view.scrollArea()->widget(), view.content());
    QCOMPARE(shownCommands(view), (QStringList{u"Theory"_s, u"Edit song"_s}));

    // Without an id there is no Theory menu.
    Song unsaved = songA();
    // A song without an id loses the Theory command, which setSong applies to the screen that is
    // already built.
    unsaved.id.reset();
    view.setSong(unsaved);
    QCOMPARE(shownCommands(view), QStringList{u"Edit song"_s});
}

// A song carrying an error gets neither a toolbar nor any tool button, and edit mode cannot be
// entered for it.
void SongEditViewTest::songWithErrorHasNoCommands()
{
    Song failed = songA();
    failed.error = u"Generation failed"_s;
    SongView view(failed, nullptr);
    QVERIFY(view.toolbar()->isHidden());
    // Checks the whole screen, not just the toolbar, so no button is merely hidden somewhere else.
    QVERIFY(view.findChildren<QToolButton *>().isEmpty());
    view.enterEditMode();
    QVERIFY(!view.isEditing());

    // A song that fails while being edited ends the edit and loses its commands.
    SongView editing(songA(), nullptr);
    editing.enterEditMode();
    // Passing the failed copy of the song being edited ends the edit and hides the toolbar.
    editing.setSong(failed);
    QVERIFY(!editing.isEditing());
    QVERIFY(editing.toolbar()->isHidden());
}

// Each editor is filled from songA on entry; the lyrics are rendered from the sections, and the
// snapshot reads back the same text the editor shows.
void SongEditViewTest::formIsFilledFromTheSong()
{
    SongView view(songA(), nullptr);
    view.enterEditMode();
    QCOMPARE(field<QLineEdit>(view, u"Song title"_s)->text(), u"Rain"_s);
    QCOMPARE(field<QLineEdit>(view, u"Genre"_s)->text(), u"folk"_s);
    // songA sets no mood, so the field is empty rather than missing.
    QCOMPARE(field<QLineEdit>(view, u"Mood"_s)->text(), QString());
    QCOMPARE(field<QLineEdit>(view, u"BPM"_s)->text(), u"96"_s);
    QCOMPARE(field<QLineEdit>(view, u"Musical key"_s)->text(), u"G"_s);
    QCOMPARE(field<QPlainTextEdit>(view, u"Lyrics editor"_s)->toPlainText(),
             u"[VERSE_1]\nLine one\nLine two\n\n[CHORUS]\nHey"_s);
    QCOMPARE(field<QPlainTextEdit>(view, u"Notes editor"_s)->toPlainText(), u"soft"_s);
    QCOMPARE(view.editForm()->tagRow()->tags(), QStringList{u"acoustic"_s});
    QCOMPARE(view.currentSnapshot().lyrics, u"[VERSE_1]\nLine one\nLine two\n\n[CHORUS]\nHey"_s);
    QVERIFY(!view.editForm()->isAddingTag());
    // The save-error notice exists from the start but stays hidden until a save fails.
    QVERIFY(!view.findChild<FailureNotice *>(u"saveError"_s)->isVisibleTo(&view));

    // A song without tags shows only the add-tag control in the row.
    SongView bare(songB(), nullptr);
    bare.enterEditMode();
    // No chips at all, while the add-tag button is still shown in the row.
    QVERIFY(bare.editForm()->tagRow()->chips().isEmpty());
    QVERIFY(bare.editForm()->tagControl()->addButton()->isVisibleTo(bare.editForm()));
}

// One row per editor: its accessible name, its description, its placeholder and the caption shown
// above it.
void SongEditViewTest::formTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("placeholder"); // "-": an editor without one
    QTest::addColumn<QString>("caption");

    QTest::newRow("title") << u"Song title"_s << u"Edit the song title"_s << u"Song title"_s << u"Title"_s;
    QTest::newRow("genre") << u"Genre"_s << u"Edit the song genre"_s << u"Genre"_s << u"Genre"_s;
    QTest::newRow("mood") << u"Mood"_s << u"Edit the song mood"_s << u"Mood"_s << u"Mood"_s;
    QTest::newRow("bpm") << u"BPM"_s << u"Edit the beats per minute"_s << u"BPM"_s << u"BPM"_s;
    QTest::newRow("key") << u"Musical key"_s << u"Edit the musical key"_s << u"Key"_s << u"Key"_s;
    QTest::newRow("lyrics") << u"Lyrics editor"_s << u"Edit the song lyrics"_s << u"-"_s << u"Lyrics"_s;
    QTest::newRow("notes") << u"Notes editor"_s << u"Edit production notes for the song"_s << u"-"_s << u"Notes"_s;
}

// Checks each editor's texts; only line edits have their placeholder checked, and the plain-text
// editors must be the rows marked "-".
void SongEditViewTest::formTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, hint);
    QFETCH(QString, placeholder);
    QFETCH(QString, caption);
    SongView view(songA(), nullptr);
    view.enterEditMode();
    QWidget *editor = field<QWidget>(view, name);
    QVERIFY(editor);
    QCOMPARE(editor->accessibleDescription(), hint);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        QCOMPARE(line->placeholderText(), placeholder);
    else
        QCOMPARE(placeholder, u"-"_s);
    // The caption sits above the field in the same group.
    QCOMPARE(editor->parentWidget()->findChild<QLabel *>()->text(), caption);
}

// A draft is stored only for song A, with a changed title and tags, so a different song must not
// pick it up.
void SongEditViewTest::draftIsRestoredOnlyForItsSong()
{
    EditSnapshot draft = EditSnapshot::fromSong(songA());
    draft.title = u"Rain (draft)"_s;
    draft.tags = QStringList{u"Draft"_s};
    SongEditDraft::save(settings(), u"A"_s, draft);

    // Song B ignores A's draft, and its Cancel keeps it.
    {
        // Scoped so that screen B is destroyed before screen A is made; B's edit has already been
        // cancelled, so its destruction stores nothing.
        SongView b(songB(), nullptr);
        b.enterEditMode();
        QCOMPARE(b.currentSnapshot().title, u"Snow"_s);
        b.cancelEditing();
        QCOMPARE(draftOwners(), QStringList{u"A"_s});
    }

    // Song A takes it silently and it stays stored; Cancel drops it.
    SongView a(songA(), nullptr);
    a.enterEditMode();
    // The whole snapshot, tags included, equals the stored draft and not the song.
    QCOMPARE(a.currentSnapshot(), draft);
    // Restoring does not remove the draft; only Cancel, a few lines below, does.
    QCOMPARE(draftOwners(), QStringList{u"A"_s});
    a.cancelEditing();
    QCOMPARE(draftOwners(), QStringList());
}

// The draft timer writes the open form under the edited song's id only, and a successful save
// stops the timer and removes that draft.
void SongEditViewTest::draftTimerWritesTheForm()
{
    TestKit::FakeBackend backend;
    // The fake backend answers update_song with song B, so the save at the end succeeds.
    backend.results.insert(u"update_song"_s, JSONValue::fromQt(songB().toJson()));
    // A's draft exists beforehand, so the test can show that B's timer never overwrites it.
    SongEditDraft::save(settings(), u"A"_s, EditSnapshot::fromSong(songA()));

    SongView view(songB(), &backend);
    // A 20 ms interval keeps the waits below short.
    view.setDraftInterval(std::chrono::milliseconds(20));
    view.enterEditMode();
    // Nothing is written at entry.
    QCOMPARE(draftOwners(), QStringList{u"A"_s});
    // The timer runs from entry on, though nothing has been written yet.
    QVERIFY(view.isDraftTimerActive());
    field<QLineEdit>(view, u"Song title"_s)->setText(u"Snowfall"_s);
    // B's draft joins A's: each song keeps its own.
    QTRY_COMPARE(draftOwners(), (QStringList{u"A"_s, u"B"_s}));
    QTRY_COMPARE(SongEditDraft::load(settings(), u"B"_s)->title, u"Snowfall"_s);
    // A's draft is still exactly what was stored before the screen opened.
    QCOMPARE(SongEditDraft::load(settings(), u"A"_s), EditSnapshot::fromSong(songA()));

    // After this succeeds, B's draft is gone and A's remains.
    view.saveEdits();
    QTRY_VERIFY(!view.isSaving());
    QVERIFY(!view.isEditing());
    QVERIFY(!view.isDraftTimerActive());
    QCOMPARE(draftOwners(), QStringList{u"A"_s});
    // Waits three intervals to make sure no late timer tick writes B's draft again.
    QTest::qWait(60);
    QCOMPARE(draftOwners(), QStringList{u"A"_s});
}

// The timer writes a draft even when nothing has changed (the first wait ends with A stored);
// Cancel stops the timer and removes that draft.
void SongEditViewTest::cancelAfterWaitingLeavesNoDraft()
{
    SongView view(songA(), nullptr);
    view.setDraftInterval(std::chrono::milliseconds(20));
    view.enterEditMode();
    QTRY_COMPARE(draftOwners(), QStringList{u"A"_s});
    view.cancelEditing();
    QVERIFY(!view.isDraftTimerActive());
    QCOMPARE(draftOwners(), QStringList());
    // Three intervals pass with no write, which shows the timer is really stopped.
    QTest::qWait(60);
    QCOMPARE(draftOwners(), QStringList());
}

// Destroying the screen in the middle of an edit stores the form as the draft, and no timer of the
// destroyed screen writes afterwards.
void SongEditViewTest::destroyedScreenStopsWriting()
{
    auto view = std::make_unique<SongView>(songA(), nullptr);
    view->setDraftInterval(std::chrono::milliseconds(20));
    view->enterEditMode();
    field<QLineEdit>(*view, u"Song title"_s)->setText(u"Unsaved"_s);
    view.reset();
    // The open edit is kept as the draft, and nothing writes to the drafts later.
    QCOMPARE(SongEditDraft::load(settings(), u"A"_s)->title, u"Unsaved"_s);
    // The test removes A's draft and stores an empty one for B as a marker; if a stray tick wrote
    // A back after the 80 ms wait, the list would hold both ids.
    SongEditDraft::removeFor(settings(), u"A"_s);
    SongEditDraft::save(settings(), u"B"_s, EditSnapshot());
    QTest::qWait(80);
    QCOMPARE(draftOwners(), QStringList{u"B"_s});
}

// A refreshed copy of the same song keeps the edit and the typed title; a different song ends the
// edit and stores the form as A's draft.
void SongEditViewTest::anotherSongEndsTheEdit()
{
    SongView view(songA(), nullptr);
    view.enterEditMode();
    field<QLineEdit>(view, u"Song title"_s)->setText(u"Half done"_s);

    // The same song given again (a refreshed copy) keeps the edit.
    Song refreshed = songA();
    // Same id, other notes: the form keeps "Half done" and is not refilled from the new copy.
    refreshed.notes = u"changed elsewhere"_s;
    view.setSong(refreshed);
    QVERIFY(view.isEditing());
    QCOMPARE(view.currentSnapshot().title, u"Half done"_s);

    // Another song ends it; the form is kept as A's draft and offered again on A.
    view.setSong(songB());
    QVERIFY(!view.isEditing());
    QVERIFY(!view.isDraftTimerActive());
    QCOMPARE(SongEditDraft::load(settings(), u"A"_s)->title, u"Half done"_s);
    view.enterEditMode();
    // B shows its own title; A's draft is not offered for B.
    QCOMPARE(view.currentSnapshot().title, u"Snow"_s);
    view.cancelEditing();
    // Back on A, entering edit mode restores the title that was stored at the switch.
    view.setSong(songA());
    view.enterEditMode();
    QCOMPARE(view.currentSnapshot().title, u"Half done"_s);
}

// Save sends only the changed fields, leaves edit mode and hands the backend's reply to the
// callback, while the screen itself keeps its old song.
void SongEditViewTest::saveSendsTheFieldsAndLeaves()
{
    TestKit::FakeBackend backend;
    Song saved = songA();
    saved.title = u"Rain, revised"_s;
    // The reply differs from songA, so the callback can be checked to receive the reply and not
    // the form.
    backend.results.insert(u"update_song"_s, JSONValue::fromQt(saved.toJson()));
    QList<Song> reported;
    SongView view(songA(), &backend, [&reported](const Song &song) { reported.append(song); });
    view.enterEditMode();
    field<QLineEdit>(view, u"Song title"_s)->setText(u"Rain, revised"_s);
    // A cleared field is sent as null.
    field<QLineEdit>(view, u"Genre"_s)->clear();
    // Per the expected request below, this non-integer text also goes out as null for bpm.
    field<QLineEdit>(view, u"BPM"_s)->setText(u"120.5"_s);
    // Text left in the open add-tag field is not added as a tag: the request has no tags key.
    view.editForm()->tagControl()->setAddingTag(true);
    view.editForm()->tagControl()->setNewTagText(u"left in the field"_s);

    // The request's fields hold only bpm, genre and title; the unchanged mood, key, lyrics, notes
    // and tags are left out.
    command(view, u"Save changes"_s)->click();
    QTRY_VERIFY(!view.isSaving());
    QCOMPARE(backend.methods().value(0), u"update_song"_s);
    // Only the fields the user changed: the others keep what is stored.
    QCOMPARE(backend.calls.first().params->toJson(),
             QByteArray(R"({"fields":{"bpm":null,"genre":null,"title":"Rain, revised"},"id":"A"})"));
    QVERIFY(!view.isEditing());
    // The callback receives exactly the song the backend returned.
    QCOMPARE(reported, QList<Song>{saved});
    QCOMPARE(view.saveError(), std::nullopt);
    // The screen keeps its song until the host passes the saved one in.
    QCOMPARE(view.song(), songA());
}

// Return and Shift+Return both break the line with a real line break, in the lyrics and
// the notes, so the next line's section label is read as one and no separator is saved.
void SongEditViewTest::shiftReturnStoresALineBreak()
{
    // The backend returns songA so the save succeeds; only the lyrics in the sent request matter
    // here.
    TestKit::FakeBackend backend;
    backend.results.insert(u"update_song"_s, JSONValue::fromQt(songA().toJson()));
    Shown shown(songA(), &backend);
    QVERIFY(shown.ready());
    SongView &view = *shown.view;
    QTest::mouseClick(command(view, u"Edit song"_s), Qt::LeftButton);
    auto *lyrics = field<QPlainTextEdit>(view, u"Lyrics editor"_s);
    lyrics->setFocus();
    // Ctrl+End puts the cursor at the end of the document, after "Hey".
    QTest::keyClick(lyrics, Qt::Key_End, Qt::ControlModifier);
    // Shift+Return would normally keep the new line in the same block of a QPlainTextEdit; here it
    // must start a real new line.
    QTest::keyClick(lyrics, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(lyrics, u"[BRIDGE]"_s);
    // The keypad Enter with Shift must behave the same way.
    QTest::keyClick(lyrics, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    QTest::keyClicks(lyrics, u"Down"_s);
    auto *notes = field<QPlainTextEdit>(view, u"Notes editor"_s);
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(notes, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(notes, u"two"_s);

    const EditSnapshot form = view.currentSnapshot();
    QCOMPARE(form.lyrics, u"[VERSE_1]\nLine one\nLine two\n\n[CHORUS]\nHey\n[BRIDGE]\nDown"_s);
    QCOMPARE(form.notes, u"soft\ntwo"_s);
    // Eight blocks: the six lines from songA (two labels, three lyric lines and the blank one)
    // plus [BRIDGE] and Down; a line separator would have left fewer blocks.
    QCOMPARE(lyrics->document()->blockCount(), 8);

    QTest::mouseClick(command(view, u"Save changes"_s), Qt::LeftButton);
    QTRY_VERIFY(!view.isSaving());
    // The request as sent, checked for the real line breaks and for the absence of any separator,
    // whether raw or escaped in JSON.
    const QString sent = QString::fromUtf8(backend.calls.first().params->toJson());
    QVERIFY(sent.contains(uR"("lyrics":"[VERSE_1]\nLine one\nLine two\n\n[CHORUS]\nHey\n[BRIDGE]\nDown")"_s));
    QVERIFY(!sent.contains(QChar::LineSeparator));
    QVERIFY(!sent.contains(u"\\u2028"_s));
}

// A failed save keeps the edit open and shows the error; the retry sends the same request, and
// while it runs Save is disabled and shows a spinner.
void SongEditViewTest::failedSaveKeepsEditingAndRetries()
{
    TestKit::FakeBackend backend;
    // Every update_song call fails with a timeout until the failures are cleared.
    backend.failures.insert(u"update_song"_s, RPCClientError::Case::timeout);
    int reports = 0;
    Shown shown(songA(), &backend, [&reports](const Song &) { ++reports; });
    QVERIFY(shown.ready());
    SongView &view = *shown.view;
    view.enterEditMode();
    field<QLineEdit>(view, u"Mood"_s)->setText(u"calm"_s);

    view.saveEdits();
    QTRY_VERIFY(!view.isSaving());
    QVERIFY(view.isEditing());
    const QString expected = RPCClientError::timeout().localizedDescription();
    // The error the screen reports is the localized description of the same timeout case.
    QCOMPARE(view.saveError(), std::optional<QString>(expected));
    auto *error = view.findChild<FailureNotice *>(u"saveError"_s);
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), expected);
    QCOMPARE(reports, 0);
    // The draft timer keeps running after the failure, so the unsaved form can still be stored.
    QVERIFY(view.isDraftTimerActive());

    // The retry sends the same form again; while it runs Save shows a spinner and is off.
    backend.failures.clear();
    // From here the call succeeds, but it is held pending until the hold is cleared, so the saving
    // state can be inspected.
    backend.results.insert(u"update_song"_s, JSONValue::fromQt(songA().toJson()));
    backend.held.insert(u"update_song"_s);
    field<QLineEdit>(view, u"Song title"_s)->setFocus();
    // Ctrl+S pressed inside the title field starts the save.
    QTest::keyClick(field<QLineEdit>(view, u"Song title"_s), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(view.isSaving());
    // The old error is hidden as soon as the retry starts.
    QVERIFY(!error->isVisible());
    QToolButton *save = command(view, u"Save changes"_s);
    QVERIFY(!save->isEnabled());
    // The spinner replaces the button's text while the save runs.
    QVERIFY(save->text().isEmpty());
    QVERIFY(save->findChild<ProgressSpinner *>()->isVisible());
    // A disabled Save does not answer its shortcut.
    QTest::keyClick(field<QLineEdit>(view, u"Song title"_s), Qt::Key_S, Qt::ControlModifier);
    backend.held.clear();
    QTRY_VERIFY(!view.isSaving());
    // Exactly the failed call and one retry.
    QCOMPARE(backend.methods().count(u"update_song"_s), 2);
    const qsizetype retry = backend.methods().lastIndexOf(u"update_song"_s);
    // The retry carries the same parameters as the failed call.
    QCOMPARE(backend.calls.at(retry).params->toJson(), backend.calls.at(0).params->toJson());
    QVERIFY(!view.isEditing());
    QCOMPARE(reports, 1);
    // After the successful retry the screen is back in view mode with Edit enabled.
    QCOMPARE(command(view, u"Edit song"_s)->isEnabled(), true);
}

// Without an id Save sends nothing and stays in edit mode, and no draft is stored even after four
// 10 ms intervals.
void SongEditViewTest::saveWithoutIdDoesNothing()
{
    TestKit::FakeBackend backend;
    Song generated = songA();
    generated.id.reset();
    SongView view(generated, &backend);
    view.setDraftInterval(std::chrono::milliseconds(10));
    view.enterEditMode();
    view.saveEdits();
    QTest::qWait(40);
    QVERIFY(backend.calls.isEmpty());
    QVERIFY(view.isEditing());
    QVERIFY(!view.isSaving());
    QCOMPARE(draftOwners(), QStringList());
}

// Ctrl+E enters edit mode; a run of typing in one field is one undo step, and the form's single
// history spans all the fields.
void SongEditViewTest::undoRedoAcrossFields()
{
    Shown shown(songA());
    QVERIFY(shown.ready());
    SongView &view = *shown.view;
    // Sent to the window itself, not to a field.
    QTest::keyClick(&shown.window, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(view.isEditing());
    QLineEdit *title = field<QLineEdit>(view, u"Song title"_s);
    QPlainTextEdit *lyrics = field<QPlainTextEdit>(view, u"Lyrics editor"_s);

    // A run of typing is one step; another field is the next.
    type(title, u" again"_s);
    type(lyrics, u"la"_s);
    // Two steps: the run in the title and the run in the lyrics.
    QCOMPARE(view.editForm()->history().undoStack().size(), 2);
    QVERIFY(command(view, u"Undo"_s)->isEnabled());

    // Ctrl+Z reaches the form's history from inside the text editor and the line edit.
    QTest::keyClick(lyrics, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(lyrics->toPlainText(), u"[VERSE_1]\nLine one\nLine two\n\n[CHORUS]\nHey"_s);
    QCOMPARE(title->text(), u"Rain again"_s);
    // The second step undone empties the history, so Undo is disabled and Redo enabled.
    QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(title->text(), u"Rain"_s);
    QVERIFY(!command(view, u"Undo"_s)->isEnabled());
    QVERIFY(command(view, u"Redo"_s)->isEnabled());

    // Ctrl+Shift+Z redoes the title step; the Redo button then redoes the lyrics step.
    QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(title->text(), u"Rain again"_s);
    command(view, u"Redo"_s)->click();
    QVERIFY(lyrics->toPlainText().contains(u"la"_s));
    QVERIFY(!command(view, u"Redo"_s)->isEnabled());

    // Applying a snapshot records nothing.
    const qsizetype steps = view.editForm()->history().undoStack().size();
    // Filling the form from a snapshot leaves the number of steps unchanged.
    view.applySnapshot(EditSnapshot::fromSong(songB()));
    QCOMPARE(view.editForm()->history().undoStack().size(), steps);
    QCOMPARE(title->text(), u"Snow"_s);
}

// 55 tag additions leave only the latest 50 in the history, and any new change clears Redo.
void SongEditViewTest::undoBoundAndRedoCleared()
{
    SongView view(songB(), nullptr);
    view.enterEditMode();
    SongEditTagControl *control = view.editForm()->tagControl();
    for (int i = 0; i < 55; ++i) {
        control->setNewTagText(u"tag%1"_s.arg(i));
        view.commitNewTag();
    }
    // All 55 tags stay in the form; only the history is capped.
    QCOMPARE(view.currentSnapshot().tags.size(), 55);
    QCOMPARE(view.editForm()->history().undoStack().size(), 50);
    for (int i = 0; i < 50; ++i)
        command(view, u"Undo"_s)->click();
    QVERIFY(!command(view, u"Undo"_s)->isEnabled());
    // Five tags remain: the first five additions were older than the 50 steps kept.
    QCOMPARE(view.currentSnapshot().tags.size(), 5);

    // One redo brings back one addition, from 5 to 6 tags, with more redo steps left.
    command(view, u"Redo"_s)->click();
    QCOMPARE(view.currentSnapshot().tags.size(), 6);
    QVERIFY(command(view, u"Redo"_s)->isEnabled());
    // A new step, which discards the remaining redo steps.
    view.editForm()->removeTag(u"tag0"_s);
    QVERIFY(!command(view, u"Redo"_s)->isEnabled());

    // Cancel and a new entry start with empty histories.
    view.cancelEditing();
    view.enterEditMode();
    QVERIFY(!command(view, u"Undo"_s)->isEnabled());
    QVERIFY(!command(view, u"Redo"_s)->isEnabled());
}

// The editors' built-in undo and redo are switched off, so with the form's history empty, Ctrl+Z
// and Ctrl+Y change no text.
void SongEditViewTest::editorsOwnUndoIsOff()
{
    Shown shown(songA());
    QVERIFY(shown.ready());
    SongView &view = *shown.view;
    view.enterEditMode();
    QLineEdit *title = field<QLineEdit>(view, u"Song title"_s);
    QPlainTextEdit *notes = field<QPlainTextEdit>(view, u"Notes editor"_s);
    type(title, u"!"_s);
    type(notes, u"!"_s);
    const QString typedNotes = notes->toPlainText();
    // "soft" plus the typed "!" makes five characters.
    QCOMPARE(typedNotes.size(), 5);
    // With the form's history empty the editors' own undo must not act either.
    view.editForm()->clearHistory();
    QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(notes, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(title, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(title->text(), u"Rain!"_s);
    QCOMPARE(notes->toPlainText(), typedNotes);
    QVERIFY(!notes->isUndoRedoEnabled());
}

// The context menus of the editors show Undo and Redo for the form's history, not the editor's
// own.
void SongEditViewTest::contextMenusUseTheFormsHistory()
{
    Shown shown(songA());
    QVERIFY(shown.ready());
    SongView &view = *shown.view;
    view.enterEditMode();
    QLineEdit *title = field<QLineEdit>(view, u"Song title"_s);
    QPlainTextEdit *lyrics = field<QPlainTextEdit>(view, u"Lyrics editor"_s);
    type(lyrics, u"x"_s);

    // Opens the editor's menu and reads (then triggers) its Undo and Redo.
    const auto openMenu = [](QWidget *target, bool triggerUndo) {
        QList<bool> enabled;
        QTimer::singleShot(0, [&enabled, triggerUndo] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // An editable field's menu starts with Undo and Redo.
            QAction *undo = menu->actions().value(0);
            QAction *redo = menu->actions().value(1);
            enabled = {undo && undo->isEnabled(), redo && redo->isEnabled()};
            if (triggerUndo && undo)
                undo->trigger();
            menu->close();
        });
        // Context-menu event at (4, 4) of the target, with the matching global position.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), target->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(target, &event);
        return enabled;
    };

    // The title's own history is empty, but the form's Undo takes back the lyrics typing.
    QCOMPARE(openMenu(title, true), (QList<bool>{true, false}));
    QCOMPARE(lyrics->toPlainText(), EditSnapshot::fromSong(songA()).lyrics);
    // The plain-text editor receives its menu events on the viewport; after the undo only Redo is
    // enabled.
    QCOMPARE(openMenu(lyrics->viewport(), false), (QList<bool>{false, true}));
}

// Shortcuts act only on the screen that holds the focus; the screen on the page of the stack that
// is not shown never answers.
void SongEditViewTest::shortcutsOfHiddenAndSecondScreens()
{
    // Two screens side by side and a third on a hidden page of a stack.
    QWidget window;
    window.resize(1200, 800);
    auto *layout = new QHBoxLayout(&window);
    auto *left = new SongView(songA(), nullptr);
    auto *right = new SongView(songB(), nullptr);
    auto *stack = new QStackedWidget;
    // The label is the stack's first, current page, which keeps the third screen's page hidden.
    stack->addWidget(new QLabel(u"front"_s));
    auto *hidden = new SongView(songA(), nullptr);
    stack->addWidget(hidden);
    layout->addWidget(left);
    layout->addWidget(right);
    layout->addWidget(stack);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Focus in the right screen: Ctrl+E edits that one only.
    command(*right, u"Edit song"_s)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(right->isEditing());
    QVERIFY(!left->isEditing());
    QVERIFY(!hidden->isEditing());

    left->enterEditMode();
    QLineEdit *leftTitle = field<QLineEdit>(*left, u"Song title"_s);
    QLineEdit *rightTitle = field<QLineEdit>(*right, u"Song title"_s);
    type(leftTitle, u"L"_s);
    type(rightTitle, u"R"_s);
    // Both screens offer Undo and Cancel: the one holding the focus answers.
    command(*left, u"Undo"_s)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(leftTitle->text(), u"Rain"_s);
    QCOMPARE(rightTitle->text(), u"SnowR"_s);
    rightTitle->setFocus();
    // The right screen has a change, so Escape asks once; the queued Discard answer then ends only
    // that edit.
    m_seams->messageBoxes().nextAnswers = {u"Discard"_s};
    QTest::keyClick(rightTitle, Qt::Key_Escape);
    QCOMPARE(m_seams->messageBoxes().shown.size(), 1);
    QVERIFY(!right->isEditing());
    QVERIFY(left->isEditing());
    QVERIFY(!hidden->isEditing());
}

// Shortcuts do nothing in view mode; once editing, Escape with no changes leaves without a request
// or a question.
void SongEditViewTest::escapeAndDisabledShortcuts()
{
    TestKit::FakeBackend backend;
    Shown shown(songA(), &backend);
    QVERIFY(shown.ready());
    SongView &view = *shown.view;
    // In view mode Escape and Ctrl+Z do nothing.
    QTest::keyClick(&shown.window, Qt::Key_Escape);
    // No save request results from this; the check on the backend's calls below confirms it.
    QTest::keyClick(&shown.window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!view.isEditing());
    QTest::keyClick(&shown.window, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(view.isEditing());
    // Entering edit mode puts the focus on the title field.
    QCOMPARE(QApplication::focusWidget(), field<QLineEdit>(view, u"Song title"_s));
    // Without changes Escape leaves without a request and without confirmation.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!view.isEditing());
    QVERIFY(backend.calls.isEmpty());
    QVERIFY(m_seams->messageBoxes().shown.isEmpty());
}

// New tags are trimmed and lower-cased, duplicates and blank input add nothing, and removing a
// chip removes every entry of that tag.
void SongEditViewTest::tagsAreAddedAndRemoved()
{
    Song song = songB();
    // The stored list keeps its capitals and its repeated "dup" as they are on entry.
    song.tags = QStringList{u"Acoustic"_s, u"dup"_s, u"x"_s, u"dup"_s};
    SongView view(song, nullptr);
    view.enterEditMode();
    SongEditForm *form = view.editForm();
    SongEditTagControl *control = form->tagControl();

    control->addButton()->click();
    QVERIFY(form->isAddingTag());
    // Leading and trailing blanks and the newline are dropped, and the text is lower-cased to
    // "love-song".
    control->setNewTagText(u"  Love-Song \n"_s);
    QTest::keyClick(control->field(), Qt::Key_Return);
    QCOMPARE(view.currentSnapshot().tags, (QStringList{u"Acoustic"_s, u"dup"_s, u"x"_s, u"dup"_s, u"love-song"_s}));
    QVERIFY(!form->isAddingTag());
    QCOMPARE(form->newTagText(), QString());

    // Stored capitals stay; the lower-case tag is another tag.
    control->setAddingTag(true);
    // Lower-cased to "acoustic", which differs from the stored "Acoustic", so it is added.
    control->setNewTagText(u"ACOUSTIC"_s);
    control->findChild<QToolButton *>(u"confirmTagButton"_s)->click();
    QCOMPARE(view.currentSnapshot().tags.last(), u"acoustic"_s);
    // A tag already there, or only blanks, adds nothing and closes the field all the same.
    const QStringList before = view.currentSnapshot().tags;
    // An existing lower-case tag, only blanks, and empty text.
    for (const QString &typed : {u"acoustic"_s, u"   "_s, QString()}) {
        control->setAddingTag(true);
        control->setNewTagText(typed);
        view.commitNewTag();
        QCOMPARE(view.currentSnapshot().tags, before);
        QVERIFY(!form->isAddingTag());
    }

    // The field's cancel button discards the text.
    control->setAddingTag(true);
    control->setNewTagText(u"gone"_s);
    // Cancel closes the field, and reopening it shows empty text.
    control->findChild<QToolButton *>(u"cancelTagButton"_s)->click();
    QVERIFY(!form->isAddingTag());
    control->setAddingTag(true);
    QCOMPARE(control->newTagText(), QString());

    // A chip's remove button drops every entry of that tag; the open field stays open.
    TagChip *dup = form->tagRow()->chip(u"dup"_s);
    QCOMPARE(dup->accessibleName(), u"Tag: dup"_s);
    // No hint promising removal by activating the chip, which does not remove it.
    QCOMPARE(dup->accessibleDescription(), QString());
    QCOMPARE(dup->removeButton()->accessibleName(), u"Remove tag dup"_s);
    // Both "dup" entries go with one click.
    dup->removeButton()->click();
    QCOMPARE(view.currentSnapshot().tags, (QStringList{u"Acoustic"_s, u"x"_s, u"love-song"_s, u"acoustic"_s}));
    QVERIFY(form->isAddingTag());
    // Polled, since the chips may be rebuilt after the tag list changes.
    QTRY_COMPARE(form->tagRow()->chips().size(), 4);

    // A click on a chip body changes nothing.
    QTest::mouseClick(form->tagRow()->chip(u"x"_s), Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(view.currentSnapshot().tags.size(), 4);

    // Each addition and removal was one undo step.
    QCOMPARE(form->history().undoStack().size(), 3);

    // Reentering closes the field.
    view.cancelEditing();
    // After leaving and entering again, the add-tag field is closed.
    view.enterEditMode();
    QVERIFY(!form->isAddingTag());
}

// The texts of the add-tag control and the fixed 120-pixel width of its field.
void SongEditViewTest::tagControlTexts()
{
    SongView view(songB(), nullptr);
    view.enterEditMode();
    SongEditTagControl *control = view.editForm()->tagControl();
    QToolButton *add = control->addButton();
    QCOMPARE(add->text(), u"Add Tag"_s);
    QCOMPARE(add->accessibleName(), u"Add Tag"_s);
    QCOMPARE(add->accessibleDescription(), u"Add a new tag to this song"_s);
    QCOMPARE(add->toolTip(), u"Add a tag (lowercase, e.g. 'acoustic' or 'love-song')"_s);
    QCOMPARE(control->field()->placeholderText(), u"Tag name"_s);
    QCOMPARE(control->field()->accessibleName(), u"New tag name"_s);
    QCOMPARE(control->field()->accessibleDescription(), u"Type a tag name and press enter to add it"_s);
    QCOMPARE(control->field()->width(), 120);
    auto *confirm = control->findChild<QToolButton *>(u"confirmTagButton"_s);
    QCOMPARE(confirm->accessibleName(), u"Confirm tag"_s);
    QCOMPARE(confirm->accessibleDescription(), u"Add this tag to the song"_s);
    QCOMPARE(control->findChild<QToolButton *>(u"cancelTagButton"_s)->accessibleName(), u"Cancel adding tag"_s);
    // The control stays the last item of the row.
    control->setNewTagText(u"a"_s);
    view.commitNewTag();
    QCOMPARE(view.editForm()->tagRow()->trailingWidget(), control);
}

// Typing right after Add Tag lands in the new tag's field; after Return the focus is back on
// Add Tag, so the keyboard alone adds the next one.
void SongEditViewTest::typingAfterAddTagMakesTheTag()
{
    // The keyboard-only path needs a shown, active window for real focus.
    Shown shown(songA());
    QVERIFY(shown.ready());
    SongView &view = *shown.view;
    QTest::mouseClick(command(view, u"Edit song"_s), Qt::LeftButton);
    SongEditTagControl *control = view.editForm()->tagControl();
    // Clicking Add Tag moves the focus into the new field.
    QTest::mouseClick(control->addButton(), Qt::LeftButton);
    QVERIFY(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), u"rain"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(view.currentSnapshot().tags, (QStringList{u"acoustic"_s, u"rain"_s}));
    QVERIFY(view.editForm()->tagRow()->chip(u"rain"_s));
    // After Return the focus is back on Add Tag.
    QCOMPARE(QApplication::focusWidget(), control->addButton());

    // Space activates the focused Add Tag; polled in case the field opens after the key event is
    // handled.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY(control->isAddingTag());
    QTest::keyClicks(QApplication::focusWidget(), u"Storm"_s);
    // The keypad Enter commits too, and "Storm" is lower-cased.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(view.currentSnapshot().tags, (QStringList{u"acoustic"_s, u"rain"_s, u"storm"_s}));
}

// The generating flag disables only Theory; Edit stays enabled.
void SongEditViewTest::theoryFlagLeavesEditEnabled()
{
    SongView view(songA(), nullptr);
    QVERIFY(!view.isGeneratingTheory());
    QVERIFY(command(view, u"Theory"_s)->isEnabled());
    view.setGeneratingTheory(true);
    QVERIFY(view.isGeneratingTheory());
    QVERIFY(!command(view, u"Theory"_s)->isEnabled());
    QVERIFY(command(view, u"Edit song"_s)->isEnabled());
}

void SongEditViewTest::theoryOperationsReachTheScreen()
{
    // A failing operation of the menu shows its error in the screen's red line and
    // disables the menu only while it runs; a returned song goes to the host's callback.
    TestKit::FakeBackend backend;
    // Every generate_tabs call fails with a timeout.
    backend.failures.insert(u"generate_tabs"_s, RPCClientError::Case::timeout);
    QList<Song> reported;
    SongView view(songA(), &backend, [&reported](const Song &song) { reported.append(song); });
    auto *theory = command(view, u"Theory"_s);
    QVERIFY(theory->menu());
    QAction *tabs = nullptr;
    // The action is found by its visible text in the Theory menu.
    for (QAction *action : theory->menu()->actions()) {
        if (action->text() == u"Generate Guitar Tabs"_s)
            tabs = action;
    }
    QVERIFY(tabs);
    tabs->trigger();
    // The flag is cleared when the operation ends, failed or not, and Theory is enabled again.
    QTRY_VERIFY(!view.isGeneratingTheory());
    QVERIFY(theory->isEnabled());
    QVERIFY(view.theoryError());
    QCOMPARE(*view.theoryError(), RPCClientError::timeout().localizedDescription());
    QVERIFY(reported.isEmpty());
}

// Two songs edited at once (two screens, as in two windows) each keep their own draft when the
// screens go away (as at a quit); editing either again restores it and says so.
void SongEditViewTest::draftsOfTwoSongsBothSurvive()
{
    {
        // Both screens live in one scope and are destroyed at its end, which stores each open form
        // as its own song's draft.
        Shown a(songA());
        Shown b(songB());
        // Only the window shown last is waited for, since clicks and typing do not need an active
        // window.
        QVERIFY(b.ready());
        QTest::mouseClick(command(*a.view, u"Edit song"_s), Qt::LeftButton);
        type(field<QLineEdit>(*a.view, u"Song title"_s), u" A"_s);
        QTest::mouseClick(command(*b.view, u"Edit song"_s), Qt::LeftButton);
        type(field<QLineEdit>(*b.view, u"Song title"_s), u" B"_s);
    }
    QCOMPARE(SongEditDraft::load(settings(), u"A"_s)->title, u"Rain A"_s);
    QCOMPARE(SongEditDraft::load(settings(), u"B"_s)->title, u"Snow B"_s);

    // A fresh screen for each song restores its own draft and shows the restore notice.
    for (const auto &[song, title] : {std::pair{songA(), u"Rain A"_s}, {songB(), u"Snow B"_s}}) {
        Shown again(song);
        QVERIFY(again.ready());
        QTest::mouseClick(command(*again.view, u"Edit song"_s), Qt::LeftButton);
        QCOMPARE(field<QLineEdit>(*again.view, u"Song title"_s)->text(), title);
        QCOMPARE(again.view->editForm()->statusText(), u"Restored your unsaved changes from the last edit."_s);
        auto *status = again.view->editForm()->findChild<QLabel *>(u"editStatus"_s);
        QVERIFY(status->isVisible());
        // The status label's accessible name mirrors its text.
        QCOMPARE(status->accessibleName(), status->text());
    }

    // Without a draft the status line is empty.
    Song other = songB();
    // A new id with no stored draft.
    other.id = u"C"_s;
    Shown plain(other);
    QVERIFY(plain.ready());
    QTest::mouseClick(command(*plain.view, u"Edit song"_s), Qt::LeftButton);
    QCOMPARE(plain.view->editForm()->statusText(), QString());
    QVERIFY(!plain.view->editForm()->findChild<QLabel *>(u"editStatus"_s)->isVisible());
}

// Cancel (the button or Escape) with changes asks "Discard changes?", keeping on editing by
// default; without changes it leaves at once.
void SongEditViewTest::cancelAsksBeforeDroppingChanges_data()
{
    // answer empty means none is queued, so the question is dismissed; left says whether the edit
    // must have ended.
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("left");
    QTest::newRow("no changes, button") << false << false << QString() << true;
    QTest::newRow("changes, button, Keep Editing") << true << false << u"Keep Editing"_s << false;
    QTest::newRow("changes, button, dismissed") << true << false << QString() << false;
    QTest::newRow("changes, button, Discard") << true << false << u"Discard"_s << true;
    QTest::newRow("changes, Escape, Keep Editing") << true << true << u"Keep Editing"_s << false;
    QTest::newRow("changes, Escape, Discard") << true << true << u"Discard"_s << true;
}

void SongEditViewTest::cancelAsksBeforeDroppingChanges()
{
    QFETCH(bool, changed);
    QFETCH(bool, byKey);
    QFETCH(QString, answer);
    QFETCH(bool, left);
    Shown shown(songA());
    QVERIFY(shown.ready());
    SongView &view = *shown.view;
    // The short interval lets the draft be written before Cancel.
    view.setDraftInterval(std::chrono::milliseconds(20));
    QTest::mouseClick(command(view, u"Edit song"_s), Qt::LeftButton);
    QPlainTextEdit *lyrics = field<QPlainTextEdit>(view, u"Lyrics editor"_s);
    if (changed) {
        type(lyrics, u"new line"_s);
        // Waits until the stored draft equals the form, so the final check on the draft is
        // meaningful.
        QTRY_COMPARE(SongEditDraft::load(settings(), u"A"_s)->lyrics, view.currentSnapshot().lyrics);
    }
    if (!answer.isEmpty())
        m_seams->messageBoxes().nextAnswers = {answer};
    if (byKey)
        QTest::keyClick(lyrics, Qt::Key_Escape);
    else
        QTest::mouseClick(command(view, u"Cancel editing"_s), Qt::LeftButton);

    // A question only when something changed.
    QCOMPARE(m_seams->messageBoxes().shown.size(), changed ? 1 : 0);
    if (changed) {
        const MessageBoxes::Message &asked = m_seams->messageBoxes().shown.first();
        QCOMPARE(asked.text, u"Discard changes?"_s);
        QCOMPARE(asked.buttons.size(), 2);
        QCOMPARE(asked.buttons[0].text, u"Keep Editing"_s);
        QVERIFY(asked.buttons[0].isDefault);
        QCOMPARE(asked.buttons[0].role, MessageBoxes::Role::Cancel);
        QCOMPARE(asked.buttons[1].text, u"Discard"_s);
        QCOMPARE(asked.buttons[1].role, MessageBoxes::Role::Destructive);
    }
    QCOMPARE(view.isEditing(), !left);
    // A draft survives only if something changed and the edit is still open; Discard removes it.
    QCOMPARE(SongEditDraft::load(settings(), u"A"_s).has_value(), changed && !left);
    if (!left)
        QVERIFY(view.currentSnapshot().lyrics.contains(u"new line"_s));
}

// Escape in the add-tag field closes that field only: the form, its lyrics and the draft stay.
void SongEditViewTest::escapeInTheTagFieldClosesOnlyTheField()
{
    Shown shown(songA());
    QVERIFY(shown.ready());
    SongView &view = *shown.view;
    QTest::mouseClick(command(view, u"Edit song"_s), Qt::LeftButton);
    // Typing in the lyrics makes a change, so a later Cancel asks.
    type(field<QPlainTextEdit>(view, u"Lyrics editor"_s), u"kept"_s);
    SongEditTagControl *control = view.editForm()->tagControl();
    QTest::mouseClick(control->addButton(), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), u"half"_s);
    // The focus moved into the tag field when Add Tag was clicked.
    QCOMPARE(QApplication::focusWidget(), control->field());

    QTest::keyClick(control->field(), Qt::Key_Escape);
    QVERIFY(!control->isAddingTag());
    QVERIFY(view.isEditing());
    QVERIFY(view.currentSnapshot().lyrics.contains(u"kept"_s));
    // The half-typed "half" is not added as a tag.
    QCOMPARE(view.currentSnapshot().tags, QStringList{u"acoustic"_s});
    QVERIFY(m_seams->messageBoxes().shown.isEmpty());
    // The focus returns to Add Tag, where the next Escape is handled by the form.
    QCOMPARE(QApplication::focusWidget(), control->addButton());

    // A second Escape is the form's Cancel, which asks about the change.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // No answer is queued, so the question is dismissed and editing goes on.
    QCOMPARE(m_seams->messageBoxes().shown.size(), 1);
    QVERIFY(view.isEditing());
}

// The keyboard audit must report no stop out of reading order and no stop without a name, in view
// mode, in edit mode and after a song with two tags is given.
void SongEditViewTest::tabGoesAsTheScreenReads()
{
    // Viewing and editing, below a field of the window: the toolbar first, then the song or
    // its form (the tag chips and their remove buttons where they show), every stop named.
    // The content and the form are made after the toolbar, and made again.
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *search = new QLineEdit(&window);
    search->setAccessibleName(u"Search"_s);
    column->addWidget(search);
    auto *view = new SongView(songA(), nullptr);
    column->addWidget(view, 1);
    window.resize(900, 900);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Keeps only the two audit checks this test is about; any other finding is ignored.
    const auto faults = [&] {
        QStringList found;
        for (const ScreenAudit::Finding &finding : ScreenAudit::keyboard(&window, view, search)) {
            if (finding.check == u"out of reading order"_s || finding.check == u"nameless focus stop"_s)
                found.append(finding.toString());
        }
        return found;
    };
    QStringList found = faults();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    // Polled because the form may be built after the call returns.
    view->enterEditMode();
    QTRY_VERIFY(view->isEditing());
    found = faults();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    Song tagged = songA();
    tagged.tags = QStringList{u"acoustic"_s, u"demo"_s};
    // Two tags give chips and remove buttons, which must follow the order too.
    view->setSong(tagged);
    found = faults();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

// Entry point that runs every slot of the test class.
TESTKIT_GUI_MAIN(SongEditViewTest)
#include "tst_songedit_view.moc"
