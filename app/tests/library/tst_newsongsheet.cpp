// The new-song sheet: its button rule, the fields it sends, failures, and a request that
// outlives a cancelled sheet.

#include "LibraryTestSupport.h"

#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"

#include "bridge/records/Song.h"
#include "library/NewSongSheet.h"
#include "ui/FailureNotice.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using LibraryTest::LibraryBackend;

// Qt Test class for the new-song sheet; init() and cleanup() run around every test function, so
// each test starts with a fresh backend and an empty m_created.
class TestNewSongSheet : public QObject
{
    Q_OBJECT

private:
    // Recreated in init() and reset in cleanup(), so queued results, held methods and recorded
    // calls never carry over from one test to the next.
    std::unique_ptr<LibraryBackend> m_backend;
    // Collects every song the sheet reports through its callback; cancelledDuringTheRequest shows
    // an entry can arrive after the sheet itself is gone.
    QList<Song> m_created;

    // The sheet deletes itself on close, so tests hold it in a QPointer and detect closing by the
    // pointer turning null; tests that never close it delete it themselves.
    NewSongSheet *makeSheet()
    {
        // The callback captures this, so it appends into m_created of the running test object even
        // when it fires after the sheet is destroyed.
        auto *sheet = new NewSongSheet(m_backend.get(), [this](const Song &song) { m_created.append(song); });
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        return sheet;
    }

    // Finds a descendant line edit by object name, searching recursively from the sheet.
    static QLineEdit *line(NewSongSheet *sheet, const QString &name) { return sheet->findChild<QLineEdit *>(name); }

private Q_SLOTS:
    void init()
    {
        m_backend = std::make_unique<LibraryBackend>();
        m_created.clear();
    }

    void cleanup() { m_backend.reset(); }

    // Checks the fixed strings; the caption loop gathers the text of every label in the sheet and
    // only requires each expected caption to appear somewhere, in any order.
    void texts()
    {
        QPointer<NewSongSheet> sheet = makeSheet();
        QCOMPARE(sheet->findChild<QLabel *>(u"sheetTitle"_s)->text(), u"New Song"_s);
        QCOMPARE(sheet->cancelButton()->text(), u"Cancel"_s);
        QCOMPARE(sheet->createButton()->text(), u"Create Song"_s);
        QCOMPARE(line(sheet, u"titleField"_s)->placeholderText(), u"Song title"_s);
        QCOMPARE(line(sheet, u"bpmField"_s)->width(), 80);
        QCOMPARE(line(sheet, u"tagsField"_s)->placeholderText(), u"e.g. acoustic, love, demo"_s);
        QCOMPARE(line(sheet, u"tagsField"_s)->toolTip(),
                 u"Comma-separated, lowercase tags — e.g. acoustic, love, demo, 80s-vibes"_s);
        QCOMPARE(sheet->findChild<QPlainTextEdit *>(u"lyricsEditor"_s)->toolTip(),
                 u"Use [VERSE], [CHORUS], [BRIDGE], [PRE-CHORUS] markers to define song sections"_s);
        QStringList captions;
        for (QLabel *label : sheet->findChildren<QLabel *>())
            captions.append(label->text());
        for (const QString &caption :
             {u"Title"_s, u"Genre"_s, u"Mood"_s, u"BPM"_s, u"Key"_s, u"Lyrics"_s, u"Notes"_s,
              u"Tags (comma-separated)"_s, u"Use [VERSE], [CHORUS], [BRIDGE] markers to define sections"_s})
            QVERIFY2(captions.contains(caption), qPrintable(caption));
        // The sheet was never closed, so it is deleted here; the QPointer nulls itself.
        delete sheet;
    }

    // With the keys alone: the sheet opens in Title, Tab goes field by field, each named as its
    // label, and the typed title and genre are what is sent.
    void typedByKeyboard()
    {
        QPointer<NewSongSheet> sheet = makeSheet();
        // Waiting for activation is needed before reading QApplication::focusWidget(), which
        // otherwise may not yet point into the sheet.
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QCOMPARE(QApplication::focusWidget(), line(sheet, u"titleField"_s));
        QStringList names;
        QWidget *focus = QApplication::focusWidget();
        // Records the accessible name of the focused widget before each of 11 Tabs: eight fields
        // and Cancel, then a wrap back to Title and Genre, which shows the chain is a closed loop.
        for (int press = 0; press < 11; ++press) {
            names.append(QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name));
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = QApplication::focusWidget();
        }
        // "Create Song" is disabled while the title is empty: Tab passes over it.
        QCOMPARE(names, (QStringList{u"Title"_s, u"Genre"_s, u"Mood"_s, u"BPM"_s, u"Key"_s, u"Lyrics"_s, u"Notes"_s,
                                     u"Tags"_s, u"Cancel"_s, u"Title"_s, u"Genre"_s}));

        // The result is queued before typing, so the Return press below has an answer to close on.
        m_backend->results.insert(u"create_song"_s, LibraryTest::song(u"n1"_s, u"Harbour Lights"_s));
        line(sheet, u"titleField"_s)->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), u"Harbour Lights"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), u"folk"_s);
        // Return from the genre field submits, since the title is not blank; mood, BPM and the
        // other empty fields are absent from the params.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!sheet);
        // Keys come out sorted, and only the two typed fields are sent.
        QCOMPARE(m_backend->calls[0].params->toJson(), QByteArray(R"({"genre":"folk","title":"Harbour Lights"})"));
    }

    // Enabled once the title holds more than blanks; Return does nothing while disabled.
    void createNeedsATitle()
    {
        QPointer<NewSongSheet> sheet = makeSheet();
        QLineEdit *title = line(sheet, u"titleField"_s);
        QVERIFY(!sheet->createButton()->isEnabled());
        QTest::keyClicks(title, u"   "_s);
        QVERIFY(!sheet->createButton()->isEnabled());
        QTest::keyClick(title, Qt::Key_Return);
        // A short wait gives any request Return might have queued time to reach the backend before
        // checking that none did.
        QTest::qWait(20);
        QVERIFY(m_backend->calls.isEmpty());
        QTest::keyClicks(title, u"Rain "_s);
        QVERIFY(sheet->createButton()->isEnabled());
        delete sheet;
    }

    // The expected JSON traces each field: "  Rain  " becomes "Rain", genre "  " is sent
    // untouched, "+90" becomes the number 90, and "Love, DEMO" splits into ["love","demo"].
    void sendsTheFieldsAndCloses()
    {
        QPointer<NewSongSheet> sheet = makeSheet();
        QTest::keyClicks(line(sheet, u"titleField"_s), u"  Rain  "_s);
        QTest::keyClicks(line(sheet, u"genreField"_s), u"  "_s);
        QTest::keyClicks(line(sheet, u"bpmField"_s), u"+90"_s);
        sheet->findChild<QPlainTextEdit *>(u"lyricsEditor"_s)->setPlainText(u"[VERSE]\none\ntwo"_s);
        QTest::keyClicks(line(sheet, u"tagsField"_s), u"Love, DEMO"_s);
        m_backend->results.insert(u"create_song"_s, LibraryTest::song(u"n1"_s, u"Rain"_s));
        // Holding create_song keeps the request in flight so the creating state can be inspected.
        m_backend->held.insert(u"create_song"_s);
        QTest::keyClick(line(sheet, u"tagsField"_s), Qt::Key_Return);
        QVERIFY(sheet->isCreating());
        QVERIFY(!sheet->createButton()->isEnabled());
        QVERIFY(sheet->cancelButton()->isEnabled());
        // While creating, the button label is empty and a spinner stands in its place.
        QCOMPARE(sheet->createButton()->text(), QString());
        // The spinner in place of the label: screen readers still get a name.
        QCOMPARE(QAccessible::queryAccessibleInterface(sheet->createButton())->text(QAccessible::Name),
                 u"Creating song…"_s);
        // Releasing the hold lets the request finish; the sheet then reports the song and closes.
        m_backend->held.clear();
        QTRY_VERIFY(!sheet);
        QCOMPARE(m_created.size(), 1);
        QCOMPARE(m_created[0].id, u"n1"_s);
        QCOMPARE(m_backend->calls[0].method, u"create_song"_s);
        QCOMPARE(m_backend->calls[0].timeout, 10.0);
        QCOMPARE(m_backend->calls[0].params->toJson(),
                 QByteArray(R"({"bpm":90,"genre":"  ","lyrics":"[VERSE]\none\ntwo","tags":["love","demo"],)"
                            R"("title":"Rain"})"));
        // A list_songs call follows a successful create.
        QCOMPARE(m_backend->methods(), (QStringList{u"create_song"_s, u"list_songs"_s}));
    }

    // A response without a result: the error shows, the sheet stays open with its fields.
    void failureKeepsTheSheetOpen()
    {
        // No result is queued for create_song, so the backend answers without one and the sheet
        // reports "Invalid response from backend."
        QPointer<NewSongSheet> sheet = makeSheet();
        QTest::keyClicks(line(sheet, u"titleField"_s), u"Rain"_s);
        QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
        // The request finishes asynchronously; wait until the sheet leaves its creating state
        // before checking the error.
        QTRY_VERIFY(!sheet->isCreating());
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        auto *error = sheet->findChild<FailureNotice *>(u"errorText"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), u"Invalid response from backend."_s);
        QCOMPARE(line(sheet, u"titleField"_s)->text(), u"Rain"_s);
        QVERIFY(m_created.isEmpty());
        QCOMPARE(m_backend->methods(), QStringList{u"create_song"_s});
        // The next press clears the error.
        m_backend->results.insert(u"create_song"_s, LibraryTest::song(u"n2"_s, u"Rain"_s));
        m_backend->held.insert(u"create_song"_s);
        QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
        // The error hides as soon as the button is pressed, while the held request is still
        // pending.
        QVERIFY(!error->isVisible());
        m_backend->held.clear();
        QTRY_VERIFY(!sheet);
    }

    // Cancel closes at once; the request still completes and still reports its song.
    void cancelledDuringTheRequest()
    {
        QPointer<NewSongSheet> sheet = makeSheet();
        QTest::keyClicks(line(sheet, u"titleField"_s), u"Rain"_s);
        m_backend->results.insert(u"create_song"_s, LibraryTest::song(u"n3"_s, u"Rain"_s));
        m_backend->held.insert(u"create_song"_s);
        QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
        // Cancel is pressed while create_song is held; the sheet closes without waiting for the
        // answer.
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        m_backend->held.clear();
        // After the release the callback still delivers n3, and a list_songs refresh still
        // follows.
        QTRY_COMPARE(m_created.size(), 1);
        QCOMPARE(m_created[0].id, u"n3"_s);
        QTRY_COMPARE(m_backend->methods(), (QStringList{u"create_song"_s, u"list_songs"_s}));
    }

    // Escape closes the sheet, and the typed title is never sent.
    void escapeClosesWithoutARequest()
    {
        QPointer<NewSongSheet> sheet = makeSheet();
        QTest::keyClicks(line(sheet, u"titleField"_s), u"Rain"_s);
        QTest::keyClick(line(sheet, u"titleField"_s), Qt::Key_Escape);
        QTRY_VERIFY(!sheet);
        QVERIFY(m_backend->calls.isEmpty());
    }
};

TESTKIT_GUI_MAIN(TestNewSongSheet)
#include "tst_newsongsheet.moc"
