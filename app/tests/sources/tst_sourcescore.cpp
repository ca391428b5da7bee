// The widget-free logic of the Articles and Feeds screen.

#include "bridge/records/ContentSourceInfo.h"
#include "bridge/records/FeedInfo.h"
#include "sources/core/ArticleAddress.h"
#include "sources/core/DefaultFeedSelection.h"
#include "sources/core/SourceText.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds an enabled source whose name equals its id, in category "tech". A null url gives a source
// that no feed address can match, as the third source in chipStates shows.
ContentSourceInfo source(const QString &id, const std::optional<QString> &url, const QString &type = u"rss"_s)
{
    ContentSourceInfo s;
    s.id = id;
    s.sourceType = type;
    s.name = id;
    s.url = url;
    s.category = u"tech"_s;
    s.enabled = true;
    return s;
}

// A default feed with only a name and an address. The selection tests treat the address, not the
// name, as the feed's identity.
FeedInfo feed(const QString &name, const QString &url)
{
    FeedInfo f;
    f.name = name;
    f.url = url;
    return f;
}

} // namespace

class TestSourcesCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lastFetched_data()
    {
        // The stored value is optional so that an absent time, which reads "Never", differs from a
        // present but empty string, which reads "?".
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("expected");
        // now is 2024-03-01T10:00:00 UTC
        QTest::newRow("absent") << std::optional<QString>() << u"Never"_s;
        // A stored time has no zone and is read against now in UTC: stored 08:00 with now at 10:00
        // gives two hours.
        QTest::newRow("whole seconds") << std::optional<QString>(u"2024-03-01T08:00:00"_s) << u"2 hours ago"_s;
        QTest::newRow("days") << std::optional<QString>(u"2024-02-27T10:00:00"_s) << u"3 days ago"_s;
        // 10:05 against 10:00 gives "in 5 minutes", so the difference keeps its sign instead of
        // always saying "ago".
        QTest::newRow("future") << std::optional<QString>(u"2024-03-01T10:05:00"_s) << u"in 5 minutes"_s;
        QTest::newRow("same second") << std::optional<QString>(u"2024-03-01T10:00:00"_s) << u"0 seconds ago"_s;
        // Only the plain form date, "T", then hours, minutes and whole seconds is read. A
        // fraction, a "Z", an offset or a date alone each give "?" rather than a guessed time.
        QTest::newRow("fraction") << std::optional<QString>(u"2024-03-01T08:00:00.250"_s) << u"?"_s;
        QTest::newRow("zone Z") << std::optional<QString>(u"2024-03-01T08:00:00Z"_s) << u"?"_s;
        QTest::newRow("offset") << std::optional<QString>(u"2024-03-01T08:00:00+01:00"_s) << u"?"_s;
        QTest::newRow("date only") << std::optional<QString>(u"2024-03-01"_s) << u"?"_s;
        QTest::newRow("not a date") << std::optional<QString>(u"yesterday"_s) << u"?"_s;
        QTest::newRow("empty") << std::optional<QString>(QString()) << u"?"_s;
    }

    void lastFetched()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, expected);
        // The moment is passed in, so each row compares against a fixed time instead of the real
        // clock.
        const QDateTime now(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
        QCOMPARE(SourceText::lastFetched(stored, now), expected);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("capitalized");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("rss") << u"rss"_s << u"Rss"_s << u"dot.radiowaves.left.and.right"_s;
        QTest::newRow("url") << u"url"_s << u"Url"_s << u"doc.text"_s;
        QTest::newRow("text") << u"text"_s << u"Text"_s << u"text.alignleft"_s;
        QTest::newRow("other") << u"podcast"_s << u"Podcast"_s << u"questionmark.circle"_s;
        // typeSymbol matches the type exactly, case included: "RSS" gets the fallback symbol even
        // though capitalized turns it into "Rss".
        QTest::newRow("upper type") << u"RSS"_s << u"Rss"_s << u"questionmark.circle"_s;
        // capitalized lowercases the rest of each word and starts a new word after a space or a
        // hyphen, so "science FICTION" becomes "Science Fiction" and "sci-fi" becomes "Sci-Fi".
        QTest::newRow("two words") << u"science FICTION"_s << u"Science Fiction"_s << u"questionmark.circle"_s;
        QTest::newRow("hyphen") << u"sci-fi"_s << u"Sci-Fi"_s << u"questionmark.circle"_s;
        QTest::newRow("empty") << QString() << QString() << u"questionmark.circle"_s;
    }

    void texts()
    {
        QFETCH(QString, input);
        QFETCH(QString, capitalized);
        QFETCH(QString, symbol);
        QCOMPARE(SourceText::capitalized(input), capitalized);
        QCOMPARE(SourceText::typeSymbol(input), symbol);
    }

    void rowLabel()
    {
        ContentSourceInfo s = source(u"Morning News"_s, u"https://example.com/feed"_s);
        s.category = u"world"_s;
        s.articleCount = 1;
        // The label lists name, raw type, category, article count and enabled state, in that
        // order, and it uses "articles" whatever the count.
        QCOMPARE(SourceText::rowAccessibilityLabel(s), u"Morning News, rss, world, 1 articles, enabled"_s);
        s.enabled = false;
        s.sourceType = u"podcast"_s;
        QCOMPARE(SourceText::rowAccessibilityLabel(s), u"Morning News, podcast, world, 1 articles, disabled"_s);
        QCOMPARE(SourceText::categories(),
                 (QStringList{u"tech"_s, u"world"_s, u"science"_s, u"business"_s, u"culture"_s, u"custom"_s}));
    }

    void webAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // Only http and https are accepted, with the scheme in any case and blanks around the text
        // trimmed. Any other scheme, or an address with no scheme, is refused.
        QTest::newRow("https") << u"https://example.com/a?b=c"_s << true;
        QTest::newRow("http with port") << u"http://127.0.0.1:8080/feed.xml"_s << true;
        QTest::newRow("upper scheme") << u"HTTPS://example.com"_s << true;
        QTest::newRow("blanks around") << u"  https://example.com  "_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("ftp") << u"ftp://example.com/x"_s << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
        QTest::newRow("no scheme") << u"example.com/page"_s << false;
        // An http address with an empty host is refused even though its scheme is accepted.
        QTest::newRow("no host") << u"http:///path"_s << false;
        QTest::newRow("blanks only") << u"   "_s << false;
        QTest::newRow("empty") << QString() << false;
        // Whitespace or control characters inside the address are refused, so a line break cannot
        // carry a second address past the check.
        QTest::newRow("inner space") << u"https://exa mple.com"_s << false;
        QTest::newRow("control character") << u"https://example.com/\u0001"_s << false;
        QTest::newRow("newline inside") << u"https://example.com/\nfile:///x"_s << false;
    }

    void webAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(ArticleAddress::isWebAddress(text), accepted);
    }

    void chipStates()
    {
        const FeedInfo a = feed(u"A"_s, u"https://a.example/rss"_s);
        const FeedInfo b = feed(u"B"_s, u"https://b.example/rss"_s);
        // A source of any kind with the feed's address makes it added; case matters.
        const QList<ContentSourceInfo> sources = {source(u"1"_s, u"https://b.example/rss"_s, u"url"_s),
                                                  source(u"2"_s, u"HTTPS://A.EXAMPLE/RSS"_s),
                                                  source(u"3"_s, std::nullopt, u"text"_s)};
        DefaultFeedSelection selection;
        using State = DefaultFeedSelection::ChipState;
        // Source 2 carries a's address only in upper case, so a is neither. b matches source 1,
        // which counts even though that source's type is "url".
        QCOMPARE(selection.state(a, sources), State::neither);
        QCOMPARE(selection.state(b, sources), State::added);

        // press returns whether the selection changed. On an added chip it returns false and
        // selects nothing.
        QVERIFY(!selection.press(b, sources)); // added: nothing happens
        QVERIFY(selection.isEmpty());
        // A press on a chip that is neither selects its address. A second press on the same
        // address removes it, leaving the selection empty again.
        QVERIFY(selection.press(a, sources));
        QCOMPARE(selection.state(a, sources), State::selected);
        QCOMPARE(selection.count(), 1);
        // The same address under another name is the same selection.
        QCOMPARE(selection.state(feed(u"A again"_s, a.url), sources), State::selected);
        QVERIFY(selection.press(a, sources));
        QCOMPARE(selection.state(a, sources), State::neither);
        QVERIFY(selection.isEmpty());

        // Added wins over selected.
        QVERIFY(selection.press(a, sources));
        // Once any source has the selected address, state reports added even though the address is
        // still in the selection.
        const QList<ContentSourceInfo> later = {source(u"4"_s, a.url)};
        QCOMPARE(selection.state(a, later), State::added);
    }

    void categoryOrder()
    {
        DefaultFeedSelection::FeedMap feeds;
        feeds.insert(u"world"_s, {});
        feeds.insert(u"tech"_s, {});
        feeds.insert(u"business"_s, {});
        feeds.insert(u"Zeta"_s, {});
        feeds.insert(u"\U0001F600"_s, {}); // beyond the basic plane: after U+FFFD
        feeds.insert(u"\uFFFD"_s, {});
        // Keys sort by code point, not by UTF-16 unit. "Zeta" (U+005A) comes before the lowercase
        // keys. U+1F600 is stored as the surrogates D83D DE00, so its first unit is below FFFD,
        // yet it still sorts after U+FFFD.
        QCOMPARE(DefaultFeedSelection::categoryOrder(feeds),
                 (QStringList{u"Zeta"_s, u"business"_s, u"tech"_s, u"world"_s, u"\uFFFD"_s, u"\U0001F600"_s}));
    }

    void addsForEveryCategoryListingTheAddress()
    {
        DefaultFeedSelection::FeedMap feeds;
        const QString shared = u"https://shared.example/rss"_s;
        feeds.insert(u"tech"_s,
                     {feed(u"Other"_s, u"https://o.example"_s), feed(u"Shared Tech"_s, shared),
                      feed(u"Shared Twice"_s, shared)});
        feeds.insert(u"science"_s, {feed(u"Shared Science"_s, shared)});
        feeds.insert(u"world"_s, {});
        using Add = DefaultFeedSelection::FeedAdd;
        // addsFor gives one add per category that lists the address, ordered by category. Each add
        // is named after the first feed with that address in its category, so tech yields "Shared
        // Tech", not "Shared Twice", and the empty "world" yields nothing.
        QCOMPARE(DefaultFeedSelection::addsFor(shared, feeds),
                 (QList<Add>{{shared, u"Shared Science"_s, u"science"_s}, {shared, u"Shared Tech"_s, u"tech"_s}}));
        // An address that no category lists gives an empty list, not an error.
        QVERIFY(DefaultFeedSelection::addsFor(u"https://gone.example"_s, feeds).isEmpty());
    }
};

// Runs without a widget application, since the logic under test needs no widgets.
QTEST_GUILESS_MAIN(TestSourcesCore)
#include "tst_sourcescore.moc"
