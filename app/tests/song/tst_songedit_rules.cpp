// The widget-free rules of song editing: the form filled from a song (flattened lyrics),
// the update_song fields with the BPM rule, the undo history and the stored draft.

#include "bridge/AppSettings.h"
#include "song/core/EditHistory.h"
#include "song/core/EditSnapshot.h"
#include "song/core/LyricsFormat.h"
#include "song/core/SongEditDraft.h"
#include "song/core/SongUpdateFields.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

// Declaring these metatypes lets QTest data columns carry SongSection and EditSnapshot values.
Q_DECLARE_METATYPE(SongSection)
Q_DECLARE_METATYPE(EditSnapshot)

namespace {

// Returns a snapshot with only the title set and every other field left at its default.
EditSnapshot form(const QString &title)
{
    EditSnapshot snapshot;
    snapshot.title = title;
    return snapshot;
}

// The stored song's fields an edit began from.
EditSnapshot editBase()
{
    // changedFields compares each row's form against this base, which has a BPM of "96" and the
    // tags a, b.
    EditSnapshot base;
    base.title = u"Rain"_s;
    base.genre = u"folk"_s;
    base.bpm = u"96"_s;
    base.lyrics = u"[VERSE_1]\na"_s;
    base.tags = QStringList{u"a"_s, u"b"_s};
    return base;
}

} // namespace

// Each _data slot fills the data table for the test of the same name. No widgets are used, which
// is why the file ends with QTEST_GUILESS_MAIN.
class SongEditRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void flattenedLyrics_data();
    void flattenedLyrics();
    void formFromSong();
    void bpmRule_data();
    void bpmRule();
    void updateFields_data();
    void updateFields();
    void changedFields_data();
    void changedFields();
    void historyGroupsTyping();
    void historyBoundAndRedo();
    void draftRoundTrip();
    void draftBelongsToItsSong();
    void earlierSingleDraftIsKept();
    void damagedDraft_data();
    void damagedDraft();
};

void SongEditRulesTest::flattenedLyrics_data()
{
    QTest::addColumn<QList<SongSection>>("sections");
    QTest::addColumn<QString>("expected");

    // A section name becomes upper case in brackets, the stored backslash-n turns into a real
    // newline, and sections are joined by a blank line. For example, verse_1 with "Line one\\nLine
    // two" gives "[VERSE_1]\nLine one\nLine two", then "\n\n[CHORUS]\nHey".
    QTest::newRow("two sections") << QList<SongSection>{{u"verse_1"_s, u"Line one\\nLine two"_s},
                                                        {u"chorus"_s, u"Hey"_s}}
                                  << u"[VERSE_1]\nLine one\nLine two\n\n[CHORUS]\nHey"_s;
    QTest::newRow("underscore kept") << QList<SongSection>{{u"pre_chorus"_s, u"x"_s}} << u"[PRE_CHORUS]\nx"_s;
    // Upper-casing uses full Unicode rules: "ß" becomes "SS", so "straße" gives "[STRASSE]". An
    // empty text still leaves the newline after the header. No sections at all give a null
    // QString.
    QTest::newRow("unicode capitals") << QList<SongSection>{{u"straße"_s, u""_s}} << u"[STRASSE]\n"_s;
    QTest::newRow("none") << QList<SongSection>{} << QString();
}

void SongEditRulesTest::flattenedLyrics()
{
    QFETCH(QList<SongSection>, sections);
    QFETCH(QString, expected);
    QCOMPARE(LyricsFormat::flattened(sections), expected);
}

void SongEditRulesTest::formFromSong()
{
    // fromSong turns the numeric bpm into text and flattens structure into lyrics. Fields the song
    // lacks, such as genre, mood and notes here, stay empty in the snapshot.
    Song song;
    song.id = u"s1"_s;
    song.title = u"Rain"_s;
    song.bpm = 96;
    song.key = u"G"_s;
    song.structure = QList<SongSection>{{u"verse_1"_s, u"a\\nb"_s}};
    song.tags = QStringList{u"Acoustic"_s, u"love"_s};
    EditSnapshot expected;
    expected.title = u"Rain"_s;
    expected.bpm = u"96"_s;
    expected.key = u"G"_s;
    expected.lyrics = u"[VERSE_1]\na\nb"_s;
    expected.tags = QStringList{u"Acoustic"_s, u"love"_s};
    QCOMPARE(EditSnapshot::fromSong(song), expected);

    // Every field absent: empty texts, no tags.
    QCOMPARE(EditSnapshot::fromSong(Song()), EditSnapshot());
    Song negative;
    negative.bpm = -5;
    // No range check is made: a negative bpm becomes the text "-5".
    QCOMPARE(EditSnapshot::fromSong(negative).bpm, u"-5"_s);
}

void SongEditRulesTest::bpmRule_data()
{
    QTest::addColumn<QString>("typed");
    // An expected value of -1 stands for nullopt.
    QTest::addColumn<qint64>("expected"); // -1: null

    // Accepted: one optional leading sign, ASCII digits only, leading zeros, and values up to
    // qint64's maximum. Rejected: a decimal point, letters, spaces on either side, empty text, a
    // sign alone, two signs, exponent form, one past the maximum, and digits from other scripts.
    QTest::newRow("plain") << u"120"_s << qint64(120);
    QTest::newRow("plus") << u"+120"_s << qint64(120);
    QTest::newRow("minus") << u"-5"_s << qint64(-5);
    QTest::newRow("leading zeros") << u"007"_s << qint64(7);
    QTest::newRow("64-bit max") << u"9223372036854775807"_s << std::numeric_limits<qint64>::max();
    QTest::newRow("decimal point") << u"120.5"_s << qint64(-1);
    QTest::newRow("letter") << u"12a"_s << qint64(-1);
    QTest::newRow("blank before") << u" 120"_s << qint64(-1);
    QTest::newRow("blank after") << u"120 "_s << qint64(-1);
    QTest::newRow("empty") << u""_s << qint64(-1);
    QTest::newRow("sign only") << u"+"_s << qint64(-1);
    QTest::newRow("two signs") << u"+-5"_s << qint64(-1);
    QTest::newRow("exponent") << u"1e3"_s << qint64(-1);
    QTest::newRow("25 digits") << u"1234567890123456789012345"_s << qint64(-1);
    QTest::newRow("just over 64-bit") << u"9223372036854775808"_s << qint64(-1);
    QTest::newRow("arabic-indic digits") << u"١٢٠"_s << qint64(-1);
    QTest::newRow("fullwidth digits") << u"１２０"_s << qint64(-1);
}

void SongEditRulesTest::bpmRule()
{
    QFETCH(QString, typed);
    QFETCH(qint64, expected);
    const std::optional<qint64> read = SongUpdateFields::bpm(typed);
    if (expected == -1)
        QVERIFY2(!read, qPrintable(QString::number(read.value_or(0))));
    else
        QCOMPARE(read, std::optional<qint64>(expected));
}

void SongEditRulesTest::updateFields_data()
{
    QTest::addColumn<EditSnapshot>("form");
    QTest::addColumn<QByteArray>("expected");

    EditSnapshot full;
    full.title = u"Rain"_s;
    full.genre = u"folk"_s;
    full.mood = u"calm"_s;
    full.bpm = u"+120"_s;
    full.key = u"G"_s;
    full.lyrics = u"[VERSE_1]\na\nb"_s;
    full.notes = u"soft"_s;
    full.tags = QStringList{u"a"_s, u"b"_s};
    // "+120" is sent as the number 120. The expected JSON lists the keys in alphabetical order,
    // the order the QMap holds them in.
    QTest::newRow("every field")
        << full
        << QByteArray(R"({"bpm":120,"genre":"folk","key":"G","lyrics":"[VERSE_1]\na\nb","mood":"calm",)"
                      R"("notes":"soft","tags":["a","b"],"title":"Rain"})");
    // With an empty form, title and lyrics go as empty strings and tags as [], while genre, mood,
    // notes, key and an empty BPM go as null.
    QTest::newRow("empty form") << EditSnapshot()
                                << QByteArray(R"({"bpm":null,"genre":null,"key":null,"lyrics":"","mood":null,)"
                                              R"("notes":null,"tags":[],"title":""})");
    EditSnapshot blanks;
    blanks.genre = u"  "_s;
    blanks.title = u" Rain "_s;
    blanks.bpm = u"12a"_s;
    // Nothing is trimmed: a genre of two spaces is sent as it is rather than as null, and " Rain "
    // keeps its spaces. The unreadable BPM "12a" becomes null.
    QTest::newRow("nothing trimmed")
        << blanks
        << QByteArray(R"({"bpm":null,"genre":"  ","key":null,"lyrics":"","mood":null,"notes":null,"tags":[],)"
                      R"("title":" Rain "})");
}

void SongEditRulesTest::updateFields()
{
    QFETCH(EditSnapshot, form);
    QFETCH(QByteArray, expected);
    JSONValue object = JSONValue::object();
    // build always returns all eight keys. They are copied into a JSON object so its serialized
    // form can be compared as a whole.
    const QMap<QString, JSONValue> fields = SongUpdateFields::build(form);
    QCOMPARE(fields.keys(),
             (QStringList{u"bpm"_s, u"genre"_s, u"key"_s, u"lyrics"_s, u"mood"_s, u"notes"_s, u"tags"_s, u"title"_s}));
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        object.insert(it.key(), it.value());
    QCOMPARE(object.toJson(), expected);
}

void SongEditRulesTest::changedFields_data()
{
    QTest::addColumn<EditSnapshot>("form");
    QTest::addColumn<QByteArray>("expected");

    const EditSnapshot base = editBase();
    // changed() keeps only the fields that differ from the base, so an unchanged form gives {}.
    QTest::newRow("nothing changed") << base << QByteArray("{}");
    EditSnapshot title = base;
    title.title = u"Snow"_s;
    QTest::newRow("title only") << title << QByteArray(R"({"title":"Snow"})");
    EditSnapshot sameNumber = base;
    sameNumber.bpm = u"+96"_s;
    // BPM is compared as a number: "+96" reads as 96, the same as the base, so it is left out.
    QTest::newRow("BPM typed otherwise, same number") << sameNumber << QByteArray("{}");
    EditSnapshot cleared = base;
    cleared.bpm.clear();
    cleared.genre.clear();
    // Cleared fields are sent as null, the same way build sends empty optional fields.
    QTest::newRow("cleared fields go as null") << cleared << QByteArray(R"({"bpm":null,"genre":null})");
    EditSnapshot reordered = base;
    reordered.tags = QStringList{u"b"_s, u"a"_s};
    reordered.lyrics += u"\nb"_s;
    // A different tag order counts as a change, and the changed lyrics go in full.
    QTest::newRow("tags and lyrics") << reordered << QByteArray(R"({"lyrics":"[VERSE_1]\na\nb","tags":["b","a"]})");
}

void SongEditRulesTest::changedFields()
{
    QFETCH(EditSnapshot, form);
    QFETCH(QByteArray, expected);
    const EditSnapshot base = editBase();
    JSONValue object = JSONValue::object();
    const QMap<QString, JSONValue> fields = SongUpdateFields::changed(form, base);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        object.insert(it.key(), it.value());
    QCOMPARE(object.toJson(), expected);
}

void SongEditRulesTest::historyGroupsTyping()
{
    EditHistory history;
    QVERIFY(!history.canUndo());
    QVERIFY(!history.canRedo());
    // A run of typing in one field is one step.
    history.record(form(u""_s), u"title"_s, 0);
    history.record(form(u"R"_s), u"title"_s, 300);
    history.record(form(u"Ra"_s), u"title"_s, 1200);
    QCOMPARE(history.undoStack().size(), 1);
    // A pause starts a new step, so does another field or a tag edit.
    history.record(form(u"Rai"_s), u"title"_s, 2300);
    QCOMPARE(history.undoStack().size(), 2);
    history.record(form(u"Rain"_s), u"genre"_s, 2400);
    QCOMPARE(history.undoStack().size(), 3);
    // Records with an empty field name never merge: these two, only 100 apart, make steps 4 and 5.
    history.record(form(u"Rain"_s), QString(), 2500);
    history.record(form(u"Rain"_s), QString(), 2600);
    QCOMPARE(history.undoStack().size(), 5);

    // Undo takes the top and keeps the current form for redo; the next typing starts a new step.
    const std::optional<EditSnapshot> undone = history.undo(form(u"now"_s));
    QCOMPARE(undone, std::optional<EditSnapshot>(form(u"Rain"_s)));
    QCOMPARE(history.redoStack(), QList<EditSnapshot>{form(u"now"_s)});
    history.record(form(u"Rain"_s), u"genre"_s, 2700);
    QCOMPARE(history.undoStack().size(), 5);
    QVERIFY(!history.canRedo());
}

void SongEditRulesTest::historyBoundAndRedo()
{
    EditHistory history;
    // Every record with an empty field name is its own step. The cap drops the oldest steps, so of
    // the titles 0 to 59 only 10 to 59 remain, 50 steps in all.
    for (int i = 0; i < 60; ++i)
        history.record(form(QString::number(i)), QString(), i);
    QCOMPARE(history.undoStack().size(), EditHistory::maxUndoSteps);
    QCOMPARE(history.undoStack().first().title, u"10"_s);
    QCOMPARE(history.undoStack().last().title, u"59"_s);

    // Undo all the way down, then redo all the way up.
    EditSnapshot current = form(u"60"_s);
    int undone = 0;
    // Fifty undos walk back from "60" to "10", and the next one returns nullopt. The redo loop
    // then climbs back to "60" and leaves 50 undo steps again.
    while (const std::optional<EditSnapshot> previous = history.undo(current)) {
        current = *previous;
        ++undone;
    }
    QCOMPARE(undone, 50);
    QCOMPARE(current.title, u"10"_s);
    QVERIFY(!history.undo(current));
    while (const std::optional<EditSnapshot> next = history.redo(current))
        current = *next;
    QCOMPARE(current.title, u"60"_s);
    QCOMPARE(history.undoStack().size(), 50);

    // A new edit empties redo.
    history.undo(current);
    QVERIFY(history.canRedo());
    history.record(form(u"x"_s), u"title"_s, 100);
    QVERIFY(!history.canRedo());
    history.clear();
    QVERIFY(!history.canUndo());
}

void SongEditRulesTest::draftRoundTrip()
{
    QTemporaryDir dir;
    // The settings file lives in a temporary directory, so the real settings are never touched.
    AppSettings settings(dir.filePath(u"settings.ini"_s));
    EditSnapshot snapshot;
    snapshot.title = u"Rain"_s;
    snapshot.genre = u"folk"_s;
    snapshot.mood = u"calm"_s;
    // Drafts keep the raw text: the unreadable BPM "12a", a no-break space in the lyrics and
    // duplicate tags all come back unchanged.
    snapshot.bpm = u"12a"_s;
    snapshot.key = u"G"_s;
    snapshot.lyrics = u"[VERSE_1]\na\u00a0b"_s;
    snapshot.notes = u"n"_s;
    snapshot.tags = QStringList{u"x"_s, u"x"_s};
    SongEditDraft::save(settings, u"A"_s, snapshot);
    // Drafts sit in one map under songEditDraftsKey, keyed by song id. Each entry holds the eight
    // form fields plus songId.
    QCOMPARE(settings.value(AppSettings::songEditDraftsKey()).keys(), QStringList{u"A"_s});
    const QVariantMap stored = settings.value(AppSettings::songEditDraftsKey()).value(u"A"_s).toMap();
    QCOMPARE(stored.keys(),
             (QStringList{u"bpm"_s, u"genre"_s, u"key"_s, u"lyrics"_s, u"mood"_s, u"notes"_s, u"songId"_s, u"tags"_s,
                          u"title"_s}));
    QCOMPARE(stored.value(u"songId"_s).toString(), u"A"_s);

    // Read back through a fresh instance over the same file.
    settings.sync();
    AppSettings reread(dir.filePath(u"settings.ini"_s));
    QCOMPARE(SongEditDraft::load(reread, u"A"_s), std::optional<EditSnapshot>(snapshot));
}

void SongEditRulesTest::draftBelongsToItsSong()
{
    QTemporaryDir dir;
    AppSettings settings(dir.filePath(u"settings.ini"_s));
    QVERIFY(!SongEditDraft::load(settings, u"A"_s));
    SongEditDraft::save(settings, u"A"_s, form(u"a"_s));
    QVERIFY(!SongEditDraft::load(settings, u"B"_s));
    // Removing for another song keeps A's draft; removing for A drops it.
    SongEditDraft::removeFor(settings, u"B"_s);
    QCOMPARE(SongEditDraft::load(settings, u"A"_s)->title, u"a"_s);
    SongEditDraft::removeFor(settings, u"A"_s);
    // Removing the last draft removes the whole key rather than leaving an empty map.
    QVERIFY(!settings.contains(AppSettings::songEditDraftsKey()));
    // One draft per song: B's draft leaves A's alone, and each goes with its own song.
    SongEditDraft::save(settings, u"A"_s, form(u"a"_s));
    SongEditDraft::save(settings, u"B"_s, form(u"b"_s));
    QCOMPARE(SongEditDraft::load(settings, u"A"_s)->title, u"a"_s);
    QCOMPARE(SongEditDraft::load(settings, u"B"_s)->title, u"b"_s);
    SongEditDraft::save(settings, u"A"_s, form(u"a2"_s));
    QCOMPARE(SongEditDraft::load(settings, u"B"_s)->title, u"b"_s);
    SongEditDraft::removeFor(settings, u"B"_s);
    QCOMPARE(SongEditDraft::load(settings, u"A"_s)->title, u"a2"_s);
    QVERIFY(!SongEditDraft::load(settings, u"B"_s));
}

// The single draft an earlier version stored is read as its song's draft and moved into the
// drafts on the next write; a draft already kept for that song wins.
void SongEditRulesTest::earlierSingleDraftIsKept()
{
    QTemporaryDir dir;
    AppSettings settings(dir.filePath(u"settings.ini"_s));
    // The older single draft is stored under songEditDraftKey, in the singular, built by toMap
    // with its song id.
    settings.setValue(AppSettings::songEditDraftKey(), SongEditDraft::toMap(u"A"_s, form(u"old"_s)));
    QCOMPARE(SongEditDraft::load(settings, u"A"_s)->title, u"old"_s);
    QVERIFY(!SongEditDraft::load(settings, u"B"_s));
    // songIds lists the old single draft's song too.
    QCOMPARE(SongEditDraft::songIds(settings), QStringList{u"A"_s});

    // Any save moves the old draft over: the single key disappears and A's draft now sits in the
    // per-song map.
    SongEditDraft::save(settings, u"B"_s, form(u"b"_s));
    QVERIFY(!settings.contains(AppSettings::songEditDraftKey()));
    QCOMPARE(SongEditDraft::load(settings, u"A"_s)->title, u"old"_s);
    QCOMPARE(SongEditDraft::load(settings, u"B"_s)->title, u"b"_s);

    // Both stored (an older version ran in between): the per-song draft wins, the old goes.
    settings.setValue(AppSettings::songEditDraftKey(), SongEditDraft::toMap(u"B"_s, form(u"stale"_s)));
    QCOMPARE(SongEditDraft::load(settings, u"B"_s)->title, u"b"_s);
    // Even removing an unrelated song, here C, clears the old single key, while B's per-song draft
    // stays.
    SongEditDraft::removeFor(settings, u"C"_s);
    QVERIFY(!settings.contains(AppSettings::songEditDraftKey()));
    QCOMPARE(SongEditDraft::load(settings, u"B"_s)->title, u"b"_s);

    // Removing the old draft's song drops it for good.
    settings.setValue(AppSettings::songEditDraftKey(), SongEditDraft::toMap(u"D"_s, form(u"d"_s)));
    SongEditDraft::removeFor(settings, u"D"_s);
    QVERIFY(!SongEditDraft::load(settings, u"D"_s));
    QVERIFY(!settings.contains(AppSettings::songEditDraftKey()));
}

void SongEditRulesTest::damagedDraft_data()
{
    // stored is read with fromMap for song "A". found says whether any draft results, and expected
    // gives its fields.
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("found");
    QTest::addColumn<EditSnapshot>("expected");

    // A draft without a text songId is rejected as a whole, while an id alone is enough for an
    // empty draft.
    QTest::newRow("no song id") << QVariantMap{{u"title"_s, u"t"_s}} << false << EditSnapshot();
    QTest::newRow("song id not a text") << QVariantMap{{u"songId"_s, 7}, {u"title"_s, u"t"_s}} << false
                                        << EditSnapshot();
    QTest::newRow("only the id") << QVariantMap{{u"songId"_s, u"A"_s}} << true << EditSnapshot();
    EditSnapshot partial = form(u"t"_s);
    partial.tags = QStringList{u"x"_s};
    // Wrongly typed fields are dropped one by one: the numbers given for genre and bpm leave those
    // fields empty, while the title and the list of texts in tags are kept.
    QTest::newRow("mistyped fields") << QVariantMap{{u"songId"_s, u"A"_s},
                                                    {u"title"_s, u"t"_s},
                                                    {u"genre"_s, 5},
                                                    {u"bpm"_s, 120},
                                                    {u"tags"_s, QVariantList{u"x"_s}}}
                                     << true << partial;
    // tags must be a list of texts. A single text, or a list that also holds a number, gives no
    // tags, but the rest of the draft survives.
    QTest::newRow("tags of another type")
        << QVariantMap{{u"songId"_s, u"A"_s}, {u"title"_s, u"t"_s}, {u"tags"_s, u"x"_s}} << true << form(u"t"_s);
    QTest::newRow("tags holding a number")
        << QVariantMap{{u"songId"_s, u"A"_s}, {u"title"_s, u"t"_s}, {u"tags"_s, QVariantList{u"x"_s, 3}}} << true
        << form(u"t"_s);
}

void SongEditRulesTest::damagedDraft()
{
    QFETCH(QVariantMap, stored);
    QFETCH(bool, found);
    QFETCH(EditSnapshot, expected);
    const std::optional<EditSnapshot> read = SongEditDraft::fromMap(stored, u"A"_s);
    QCOMPARE(read.has_value(), found);
    if (found)
        QCOMPARE(*read, expected);
}

QTEST_GUILESS_MAIN(SongEditRulesTest)
#include "tst_songedit_rules.moc"
