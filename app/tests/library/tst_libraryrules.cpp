// The library's pure rules: filters, tag list, tag colours, the new-song fields, drops,
// export counting and the rows' dates.

#include "LibraryTestSupport.h"

#include "bridge/records/SongSummary.h"
#include "library/SongListRow.h"
#include "library/TagColors.h"
#include "library/core/LibraryFilter.h"
#include "library/core/LibraryModel.h"
#include "library/core/NewSongFields.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(NewSongFields)

namespace {

// Builds a summary whose title repeats its id, so the ids that come back from a filter say which
// songs survived; an absent tags or content type stays std::nullopt rather than becoming an empty
// value.
SongSummary entry(const QString &id, bool favorited = false, std::optional<QStringList> tags = std::nullopt,
                  std::optional<QString> contentType = std::nullopt)
{
    SongSummary song;
    song.id = id;
    song.title = id;
    song.favorited = favorited;
    song.tags = std::move(tags);
    song.contentType = std::move(contentType);
    return song;
}

// Six songs covering an absent content type, an empty one, each of the three known types in lower
// case, and "Article", which differs from a known type only by case.
QList<SongSummary> mixedTypes()
{
    return {entry(u"none"_s),
            entry(u"empty"_s, false, std::nullopt, u""_s),
            entry(u"conversation"_s, false, std::nullopt, u"conversation"_s),
            entry(u"article"_s, false, std::nullopt, u"article"_s),
            entry(u"manual"_s, false, std::nullopt, u"manual"_s),
            entry(u"Article"_s, false, std::nullopt, u"Article"_s)};
}

} // namespace

class TestLibraryRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Shows that "conversation" also keeps songs whose type is absent, empty or unrecognised.
    // Comparison is case-sensitive, so "Article" counts as unrecognised there and is dropped by
    // the "article" filter. A filter value outside the three known types filters nothing.
    void contentTypeFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("all") << u"all"_s << QStringList{u"none"_s,    u"empty"_s,  u"conversation"_s,
                                                        u"article"_s, u"manual"_s, u"Article"_s};
        QTest::newRow("conversation keeps absent, empty and unknown types")
            << u"conversation"_s << QStringList{u"none"_s, u"empty"_s, u"conversation"_s, u"Article"_s};
        QTest::newRow("article is exact") << u"article"_s << QStringList{u"article"_s};
        QTest::newRow("manual is exact") << u"manual"_s << QStringList{u"manual"_s};
        QTest::newRow("an unknown filter keeps every song")
            << u"lyrics"_s
            << QStringList{u"none"_s, u"empty"_s, u"conversation"_s, u"article"_s, u"manual"_s, u"Article"_s};
    }

    void contentTypeFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, kept);
        LibraryFilter f;
        f.contentType = filter;
        QCOMPARE(LibraryTest::idsOf(f.apply(mixedTypes())), kept);
    }

    // The rows check that the tag test uses canonical equivalence, so precomposed and combining
    // spellings of café find each other, but not case folding. Favourites-first is a stable
    // partition applied after the tag filter, so favourites and non-favourites each keep backend
    // order.
    void tagFilterAndOrder_data()
    {
        QTest::addColumn<std::optional<QString>>("tag");
        QTest::addColumn<bool>("favoritesFirst");
        QTest::addColumn<QStringList>("shown");
        // Backend order A, B*, C, D*, E (* = favourite).
        QTest::newRow("backend order") << std::optional<QString>() << false
                                       << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s};
        QTest::newRow("favourites first, stable")
            << std::optional<QString>() << true << QStringList{u"B"_s, u"D"_s, u"A"_s, u"C"_s, u"E"_s};
        QTest::newRow("canonically equal spellings match")
            << std::optional<QString>(u"caf\u00e9"_s) << false << QStringList{u"C"_s, u"E"_s};
        QTest::newRow("canonically equal spellings match, the other way")
            << std::optional<QString>(u"cafe\u0301"_s) << false << QStringList{u"C"_s, u"E"_s};
        QTest::newRow("tag is case-sensitive") << std::optional<QString>(u"Rock"_s) << false << QStringList{u"C"_s};
        QTest::newRow("tag, then favourites first")
            << std::optional<QString>(u"rock"_s) << true << QStringList{u"D"_s, u"A"_s};
    }

    void tagFilterAndOrder()
    {
        QFETCH(std::optional<QString>, tag);
        QFETCH(bool, favoritesFirst);
        QFETCH(QStringList, shown);
        // Only C and D carry a capitalised or second tag, and B has no tags at all, so B can only
        // appear in rows without a tag filter.
        const QList<SongSummary> songs{entry(u"A"_s, false, QStringList{u"rock"_s}), entry(u"B"_s, true, std::nullopt),
                                       entry(u"C"_s, false, QStringList{u"Rock"_s, u"pop"_s, u"caf\u00e9"_s}),
                                       entry(u"D"_s, true, QStringList{u"rock"_s}),
                                       entry(u"E"_s, false, QStringList{u"cafe\u0301"_s})};
        LibraryFilter f;
        f.tag = tag;
        f.favoritesFirst = favoritesFirst;
        QCOMPARE(LibraryTest::idsOf(f.apply(songs)), shown);
    }

    // Tags are merged across songs, with canonically equal spellings counted once and the first
    // one met kept. They are then ordered by code point, so every upper-case ASCII letter sorts
    // before any lower-case one ("Sad" before "happy").
    void allTags_data()
    {
        QTest::addColumn<QList<QStringList>>("tagsPerSong");
        QTest::addColumn<QStringList>("allTags");
        QTest::newRow("distinct, upper case first")
            << QList<QStringList>{{u"b"_s, u"A"_s}, {u"A"_s}, {}} << QStringList{u"A"_s, u"b"_s};
        QTest::newRow("Sad before happy")
            << QList<QStringList>{{u"happy"_s, u"Sad"_s}} << QStringList{u"Sad"_s, u"happy"_s};
        QTest::newRow("canonically equal spellings are one tag")
            << QList<QStringList>{{u"caf\u00e9"_s}, {u"cafe\u0301"_s, u"cab"_s}}
            << QStringList{u"cab"_s, u"caf\u00e9"_s};
        // U+FF21 must come before U+1F3B8. Comparing UTF-16 units would reverse this, because the
        // emoji's high surrogate 0xD83C is below 0xFF21, so the row pins a true code point order.
        QTest::newRow("code point order beyond the surrogates")
            << QList<QStringList>{{u"\uFF21"_s, u"\U0001F3B8"_s}} << QStringList{u"\uFF21"_s, u"\U0001F3B8"_s};
        QTest::newRow("none") << QList<QStringList>{{}, {}} << QStringList{};
    }

    void allTags()
    {
        QFETCH(QList<QStringList>, tagsPerSong);
        QFETCH(QStringList, allTags);
        QList<SongSummary> songs;
        // Each song gets its list position as id. An empty list is passed as std::nullopt, which
        // also exercises songs with no tags.
        for (const QStringList &tags : tagsPerSong)
            songs.append(entry(QString::number(songs.size()), false,
                               tags.isEmpty() ? std::nullopt : std::optional<QStringList>(tags)));
        QCOMPARE(LibraryFilter::computeAllTags(songs), allTags);
    }

    // The expected indices match the sum of the lower-cased code points modulo 10. For "rock",
    // 114+111+99+107 = 431, giving 1. Precomposed é (233) makes "café" 531, also 1, while the
    // combining form adds 101+769 for 1168, giving 8. So the colour is not normalised, but it is
    // case-folded, even for É. An empty tag sums to 0.
    void tagColors_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("index");
        QTest::newRow("rock") << u"rock"_s << 1;
        QTest::newRow("ROCK") << u"ROCK"_s << 1;
        QTest::newRow("RoCk") << u"RoCk"_s << 1;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("a") << u"a"_s << 7;
        QTest::newRow("b") << u"b"_s << 8;
        QTest::newRow("café precomposed") << u"caf\u00e9"_s << 1;
        QTest::newRow("café combining") << u"cafe\u0301"_s << 8;
        QTest::newRow("CAFÉ upper case") << u"CAF\u00c9"_s << 1;
        // The emoji must count as the single code point 0x1F3B8, not as two surrogate units.
        QTest::newRow("beyond the BMP counts code points") << u"\U0001F3B8"_s << int(0x1F3B8 % 10);
    }

    void tagColors()
    {
        QFETCH(QString, tag);
        QFETCH(int, index);
        QCOMPARE(TagColors::index(tag), index);
        // color() must agree with index(), so changing the palette order changes every tag's
        // colour.
        QCOMPARE(TagColors::color(tag), TagColors::palette().at(index));
    }

    // Colours are compared by rgb(), which leaves alpha out, so two entries differing only in
    // transparency would count as duplicates.
    void paletteHasTenDistinctColours()
    {
        const QList<QColor> &palette = TagColors::palette();
        QCOMPARE(palette.size(), 10);
        QSet<QRgb> distinct;
        for (const QColor &color : palette)
            distinct.insert(color.rgb());
        QCOMPARE(distinct.size(), 10);
    }

    // A tempo is accepted only as ASCII digits with one optional leading sign and no surrounding
    // blanks, across the whole qint64 range. Negative and zero values are not rejected here. A
    // value one past either end gives std::nullopt rather than wrapping.
    void bpm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("bpm");
        QTest::newRow("120") << u"120"_s << std::optional<qint64>(120);
        QTest::newRow("plus") << u"+90"_s << std::optional<qint64>(90);
        QTest::newRow("minus") << u"-5"_s << std::optional<qint64>(-5);
        QTest::newRow("decimal point") << u"120.5"_s << std::optional<qint64>();
        QTest::newRow("letters") << u"12a"_s << std::optional<qint64>();
        QTest::newRow("blank before") << u" 120"_s << std::optional<qint64>();
        QTest::newRow("blank after") << u"120 "_s << std::optional<qint64>();
        QTest::newRow("empty") << QString() << std::optional<qint64>();
        QTest::newRow("sign alone") << u"-"_s << std::optional<qint64>();
        QTest::newRow("non-ASCII digits") << u"\u0661\u0662"_s << std::optional<qint64>();
        QTest::newRow("largest") << u"9223372036854775807"_s << std::optional<qint64>(9223372036854775807LL);
        QTest::newRow("smallest") << u"-9223372036854775808"_s
                                  << std::optional<qint64>(std::numeric_limits<qint64>::min());
        QTest::newRow("too large") << u"9223372036854775808"_s << std::optional<qint64>();
        QTest::newRow("too small") << u"-9223372036854775809"_s << std::optional<qint64>();
    }

    void bpm()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, bpm);
        QCOMPARE(NewSongFields::bpmFrom(text), bpm);
    }

    // Tags text is split on commas, and each piece is trimmed and lower-cased. Empty pieces are
    // dropped, while order and repeats are kept, so "Rock" and "rock" both appear as "rock".
    // No-break space counts as a blank when trimming.
    void tags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("order and repeats kept")
            << u"Rock,, Demo ,rock"_s << QStringList{u"rock"_s, u"demo"_s, u"rock"_s};
        QTest::newRow("only commas and blanks") << u" , ,\t,"_s << QStringList{};
        QTest::newRow("lower-cased") << u"Love, DEMO"_s << QStringList{u"love"_s, u"demo"_s};
        QTest::newRow("no-break space is a blank") << u"\u00a0jazz\u00a0"_s << QStringList{u"jazz"_s};
    }

    void tags()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tags);
        QCOMPARE(NewSongFields::tagsFrom(text), tags);
    }

    // Creating is allowed only when the title holds something other than blanks and no creation is
    // in progress. Tab and em space count as blanks, but a bare line break counts as content and
    // enables the button.
    void createEnabled_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("creating");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("title") << u"Rain"_s << false << true;
        QTest::newRow("empty") << QString() << false << false;
        QTest::newRow("only blanks") << u" \t\u2003"_s << false << false;
        QTest::newRow("while creating") << u"Rain"_s << true << false;
        QTest::newRow("a line break is no blank") << u"\n"_s << false << true;
    }

    void createEnabled()
    {
        QFETCH(QString, title);
        QFETCH(bool, creating);
        QFETCH(bool, enabled);
        NewSongFields fields;
        fields.title = title;
        QCOMPARE(fields.canCreate(creating), enabled);
    }

    // Only the title is trimmed before it is sent. Other text fields go out exactly as typed, so a
    // genre of two spaces is still sent. Keys come out in alphabetical order, and the tempo is
    // sent as a JSON number after bpmFrom.
    void createFields_data()
    {
        QTest::addColumn<NewSongFields>("form");
        QTest::addColumn<QByteArray>("json");
        NewSongFields minimal;
        minimal.title = u"  Rain  "_s;
        QTest::newRow("title only, trimmed") << minimal << QByteArray(R"({"title":"Rain"})");
        NewSongFields full;
        full.title = u"Rain"_s;
        full.genre = u"  "_s;
        full.mood = u"sad"_s;
        full.bpm = u"+90"_s;
        full.key = u"Am"_s;
        full.lyrics = u"[VERSE]\nline one\nline two"_s;
        full.notes = u"n"_s;
        full.tagsText = u"Love, DEMO"_s;
        QTest::newRow("every field, blanks sent as typed")
            << full
            << QByteArray(R"({"bpm":90,"genre":"  ","key":"Am","lyrics":"[VERSE]\nline one\nline two","mood":"sad",)"
                          R"("notes":"n","tags":["love","demo"],"title":"Rain"})");
        // " 120" fails bpmFrom because of its leading blank, and ", ," yields no tags, so both
        // keys are omitted instead of being sent as null or an empty array.
        NewSongFields unsent;
        unsent.title = u"Rain"_s;
        unsent.bpm = u" 120"_s;
        unsent.tagsText = u", ,"_s;
        QTest::newRow("unreadable tempo and empty tags left out") << unsent << QByteArray(R"({"title":"Rain"})");
    }

    void createFields()
    {
        QFETCH(NewSongFields, form);
        QFETCH(QByteArray, json);
        QCOMPARE(form.toJson().toJson(), json);
    }

    // Only local files are classified, with the extension matched case-insensitively. txt, md and
    // json count as text, aac and flac as audio, and other audio extensions such as aif and wma
    // are ignored. Remote URLs are ignored whatever their extension, as is an empty URL.
    void dropKind_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<int>("kind");
        const int audio = int(LibraryModel::DropKind::audio);
        const int text = int(LibraryModel::DropKind::text);
        const int ignored = int(LibraryModel::DropKind::ignored);
        QTest::newRow("song.TXT") << QUrl::fromLocalFile(u"/tmp/song.TXT"_s) << text;
        QTest::newRow("song.md") << QUrl::fromLocalFile(u"/tmp/song.md"_s) << text;
        QTest::newRow("song.Json") << QUrl::fromLocalFile(u"/tmp/song.Json"_s) << text;
        QTest::newRow("song.aac") << QUrl::fromLocalFile(u"/tmp/song.aac"_s) << audio;
        QTest::newRow("song.FLAC") << QUrl::fromLocalFile(u"/tmp/song.FLAC"_s) << audio;
        QTest::newRow("song.aif") << QUrl::fromLocalFile(u"/tmp/song.aif"_s) << ignored;
        QTest::newRow("song.wma") << QUrl::fromLocalFile(u"/tmp/song.wma"_s) << ignored;
        QTest::newRow("song.pdf") << QUrl::fromLocalFile(u"/tmp/song.pdf"_s) << ignored;
        QTest::newRow("no extension") << QUrl::fromLocalFile(u"/tmp/song"_s) << ignored;
        QTest::newRow("remote text file") << QUrl(u"https://example.com/song.txt"_s) << ignored;
        QTest::newRow("remote audio file") << QUrl(u"ftp://example.com/song.mp3"_s) << ignored;
        QTest::newRow("not a URL") << QUrl() << ignored;
    }

    void dropKind()
    {
        QFETCH(QUrl, url);
        QFETCH(int, kind);
        QCOMPARE(int(LibraryModel::dropKind(url)), kind);
    }

    // The count comes from the length of the "songs" array, not from the document's own "count"
    // field (99 here gives 3). A bare top-level array is counted directly. A "songs" value that is
    // not an array, or content that is not JSON, gives std::nullopt.
    void exportEntryCount_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::optional<qsizetype>>("count");
        QTest::newRow("library document")
            << QByteArray(R"({"format":"x","count":99,"songs":[{},{},{}]})") << std::optional<qsizetype>(3);
        QTest::newRow("plain list") << QByteArray("[{}, {}]") << std::optional<qsizetype>(2);
        QTest::newRow("empty library") << QByteArray(R"({"songs":[]})") << std::optional<qsizetype>(0);
        QTest::newRow("no song list") << QByteArray(R"({"songs":{}})") << std::optional<qsizetype>();
        QTest::newRow("not JSON") << QByteArray("title: Rain") << std::optional<qsizetype>();
    }

    void exportEntryCount()
    {
        QFETCH(QByteArray, content);
        QFETCH(std::optional<qsizetype>, count);
        QCOMPARE(LibraryModel::exportEntryCount(content), count);
    }

    void formatDate_data()
    {
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("shown");
        // A moment 3 hours ago, written as UTC and as the wall clock of other zones.
        const QDateTime moment = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600 - 30);
        // Shifting the UTC moment by an offset and printing it without a zone gives that zone's
        // wall-clock time. Appending the same offset must then map back to the same instant.
        const auto wall = [&moment](int offsetMinutes) {
            return moment.addSecs(offsetMinutes * 60).toString(u"yyyy-MM-ddTHH:mm:ss"_s);
        };
        const QString ago = u"3 hours ago"_s;
        QTest::newRow("no zone: UTC") << wall(0) << ago;
        QTest::newRow("fractional seconds") << wall(0) + u".589"_s << ago;
        QTest::newRow("Z") << wall(0) + u"Z"_s << ago;
        QTest::newRow("+00:00, as the stand-in writes") << wall(0) + u"+00:00"_s << ago;
        QTest::newRow("fraction and offset") << wall(0) + u".589123+00:00"_s << ago;
        QTest::newRow("+05:30") << wall(330) + u"+05:30"_s << ago;
        QTest::newRow("-08:00") << wall(-480) + u"-08:00"_s << ago;
        // A suffix outside the accepted forms makes the whole value unreadable and shows an empty
        // string. That covers a +24:00 offset, an offset without its colon, a date with no time
        // (even with Z), and free text. It does not fall back to UTC.
        QTest::newRow("offset out of range") << wall(0) + u"+24:00"_s << QString();
        QTest::newRow("offset without colon") << wall(0) + u"+0000"_s << QString();
        QTest::newRow("date only") << wall(0).left(10) << QString();
        QTest::newRow("date only with Z") << wall(0).left(10) + u"Z"_s << QString();
        QTest::newRow("words") << u"yesterday"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void formatDate()
    {
        QFETCH(QString, created);
        QFETCH(QString, shown);
        QCOMPARE(SongListRow::formatDate(created), shown);
    }
};

// A QCoreApplication is enough because these rules only compute values. QColor is compared, never
// drawn.
QTEST_GUILESS_MAIN(TestLibraryRules)
#include "tst_libraryrules.moc"
