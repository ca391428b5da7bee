// The song screen's pure rules: lyrics and section labels, chip labels, source-box texts,
// energy-curve sampling, the tag list, measurement and time texts, and the player's arithmetic.

#include "song/core/EnergyCurve.h"
#include "song/core/LyricsFormat.h"
#include "song/core/MeasureFormat.h"
#include "song/core/PlaybackRules.h"
#include "song/core/SongViewTexts.h"
#include "song/core/TagRules.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// Each test slot reads its rows from the matching _data slot, and every case is one call to a pure
// function compared with the expected result.
class SongRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Stored lyrics hold the two characters backslash and n. Each such pair becomes a real line
    // break, while real breaks and any other backslash stay as they are.
    void lyrics_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pair becomes a break") << u"one\\ntwo"_s << u"one\ntwo"_s;
        QTest::newRow("every pair") << u"a\\nb\\nc\\n"_s << u"a\nb\nc\n"_s;
        QTest::newRow("real break kept") << u"a\nb"_s << u"a\nb"_s;
        QTest::newRow("lone backslash kept") << u"a\\b \\"_s << u"a\\b \\"_s;
        // The input is a, backslash, backslash, n, b. Only the second backslash pairs with n, so
        // the result is a, backslash, line break, b; a backslash does not escape another
        // backslash.
        QTest::newRow("double backslash then n") << u"a\\\\nb"_s << u"a\\\nb"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void lyrics()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(LyricsFormat::withLineBreaks(stored), shown);
    }

    // The header form turns underscores into spaces and upper-cases; the label form only
    // upper-cases. Both add square brackets.
    void sectionLabels_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("label");
        QTest::newRow("underscore") << u"pre_chorus"_s << u"[PRE CHORUS]"_s << u"[PRE_CHORUS]"_s;
        QTest::newRow("number") << u"verse_1"_s << u"[VERSE 1]"_s << u"[VERSE_1]"_s;
        QTest::newRow("already spaced") << u"Verse 1"_s << u"[VERSE 1]"_s << u"[VERSE 1]"_s;
        // Full Unicode upper-casing is expected: "ß" becomes "SS", so the text grows longer.
        QTest::newRow("special casing") << u"straße"_s << u"[STRASSE]"_s << u"[STRASSE]"_s;
        // An empty section still gives the brackets, "[]".
        QTest::newRow("empty") << QString() << u"[]"_s << u"[]"_s;
    }
    void sectionLabels()
    {
        QFETCH(QString, section);
        QFETCH(QString, header);
        QFETCH(QString, label);
        QCOMPARE(LyricsFormat::sectionHeader(section), header);
        QCOMPARE(LyricsFormat::sectionLabel(section), label);
    }

    // The label is the last non-empty piece after a colon. A trailing colon is ignored, text
    // without a colon is kept whole, and a string of only colons comes back unchanged.
    void graphNodeLabels_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<QString>("label");
        QTest::newRow("person") << u"person:Ann Lee"_s << u"Ann Lee"_s;
        QTest::newRow("theme") << u"theme:love"_s << u"love"_s;
        QTest::newRow("last piece") << u"a:b:c"_s << u"c"_s;
        QTest::newRow("trailing colon") << u"theme:love:"_s << u"love"_s;
        QTest::newRow("no colon") << u"summer"_s << u"summer"_s;
        QTest::newRow("only colons") << u":::"_s << u":::"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void graphNodeLabels()
    {
        QFETCH(QString, nodeId);
        QFETCH(QString, label);
        QCOMPARE(SongViewTexts::graphNodeLabel(nodeId), label);
    }

    // Only the first five of seven articles are listed, in their stored order, so the last one
    // listed is titled "4". Each ArticleSourceRef is built with its title first.
    void sourceTexts()
    {
        SongSourceInfo info;
        info.contentType = u"article"_s;
        QList<ArticleSourceRef> articles;
        for (int i = 0; i < 7; ++i)
            articles.append({QString::number(i), {}, {}, {}});
        info.articlesUsed = articles;
        // The content type must be exactly "article"; "Article" and an empty type do not count, as
        // the end of this test checks.
        QVERIFY(SongViewTexts::isArticleSource(info));
        QCOMPARE(SongViewTexts::listedArticles(info).size(), 5);
        QCOMPARE(SongViewTexts::listedArticles(info).last().title, u"4"_s);

        ArticleSourceRef article;
        // An empty title is shown as a quoted "Untitled", and a missing source or date gives no
        // line at all.
        QCOMPARE(SongViewTexts::articleTitle(article), u"\"Untitled\""_s);
        QCOMPARE(SongViewTexts::articleSource(article), std::nullopt);
        QCOMPARE(SongViewTexts::articleDate(article), std::nullopt);
        // An empty publication string is treated like a missing one.
        article.published = QString();
        QCOMPARE(SongViewTexts::articleDate(article), std::nullopt);
        article.published = u"2024-05-01T10:00:00Z"_s;
        article.sourceName = u"Evening Review"_s;
        // A full ISO timestamp is shown as its date part only.
        QCOMPARE(SongViewTexts::articleDate(article), u"2024-05-01"_s);
        // The source line is the source name prefixed with "-- ".
        QCOMPARE(SongViewTexts::articleSource(article), u"-- Evening Review"_s);

        SongSourceInfo other;
        other.contentType = u"Article"_s;
        QVERIFY(!SongViewTexts::isArticleSource(other));
        QVERIFY(!SongViewTexts::isArticleSource(SongSourceInfo{}));
    }

    // The date range appears only when both ends are set. The segment count appears whenever it is
    // set, even at 0, but a message count of 0 is left out, and absent values give no line.
    void conversationFacts_data()
    {
        QTest::addColumn<std::optional<QString>>("start");
        QTest::addColumn<std::optional<QString>>("end");
        QTest::addColumn<std::optional<qint64>>("chunks");
        QTest::addColumn<std::optional<qint64>>("messages");
        QTest::addColumn<QStringList>("facts");
        using S = std::optional<QString>;
        using N = std::optional<qint64>;
        QTest::newRow("all") << S(u"2023-06-01"_s) << S(u"2023-08-31"_s) << N(14) << N(1290)
                             << QStringList{u"2023-06-01 to 2023-08-31"_s, u"14 conversation segments explored"_s,
                                            u"1290 messages"_s};
        QTest::newRow("zero chunks, zero messages")
            << S() << S() << N(0) << N(0) << QStringList{u"0 conversation segments explored"_s};
        QTest::newRow("only one date") << S(u"2023-06-01"_s) << S() << N() << N(3) << QStringList{u"3 messages"_s};
        QTest::newRow("nothing") << S() << S() << N() << N() << QStringList{};
    }
    void conversationFacts()
    {
        QFETCH(std::optional<QString>, start);
        QFETCH(std::optional<QString>, end);
        QFETCH(std::optional<qint64>, chunks);
        QFETCH(std::optional<qint64>, messages);
        QFETCH(QStringList, facts);
        SongSourceInfo info;
        info.dateRangeStart = start;
        info.dateRangeEnd = end;
        info.chunksExplored = chunks;
        info.totalMessages = messages;
        QCOMPARE(SongViewTexts::conversationFacts(info), facts);
    }

    // The theory hint shows only when the song has neither music theory nor guitar tabs. In these
    // rows the post-production hint shows only with an audio file, analysis metadata, and an
    // ecosystem source other than exactly "post-production".
    void hints_data()
    {
        QTest::addColumn<bool>("theory");
        QTest::addColumn<bool>("tabs");
        QTest::addColumn<std::optional<QString>>("audioFile");
        QTest::addColumn<bool>("ecosystem");
        QTest::addColumn<std::optional<QString>>("source");
        QTest::addColumn<bool>("theoryHint");
        QTest::addColumn<bool>("postHint");
        using S = std::optional<QString>;
        QTest::newRow("nothing") << false << false << S() << false << S() << true << false;
        QTest::newRow("tabs only") << false << true << S() << false << S() << false << false;
        QTest::newRow("theory only") << true << false << S() << false << S() << false << false;
        QTest::newRow("audio, no ecosystem") << true << false << S(u"/a.wav"_s) << false << S() << false << true;
        // An audio path that is set but empty still counts as having audio, because only the
        // optional's presence is checked.
        QTest::newRow("audio, empty path") << true << false << S(QString()) << false << S() << false << true;
        QTest::newRow("audio, no source") << true << false << S(u"/a.wav"_s) << true << S() << false << true;
        QTest::newRow("audio, pre") << true << false << S(u"/a.wav"_s) << true << S(u"pre-production"_s) << false
                                    << true;
        // "Post-Production" with capitals is not the post-production source, so the hint still
        // shows.
        QTest::newRow("audio, other case")
            << true << false << S(u"/a.wav"_s) << true << S(u"Post-Production"_s) << false << true;
        QTest::newRow("audio, post") << true << false << S(u"/a.wav"_s) << true << S(u"post-production"_s) << false
                                     << false;
        QTest::newRow("post without audio") << true << false << S() << true << S(u"pre-production"_s) << false << false;
    }
    void hints()
    {
        QFETCH(bool, theory);
        QFETCH(bool, tabs);
        QFETCH(std::optional<QString>, audioFile);
        QFETCH(bool, ecosystem);
        QFETCH(std::optional<QString>, source);
        QFETCH(bool, theoryHint);
        QFETCH(bool, postHint);
        Song song;
        if (theory)
            song.musicTheory = MusicTheory{};
        if (tabs)
            song.guitarTabs = u"e|--|"_s;
        song.audioFile = audioFile;
        // Analysis metadata is set for every row, so only the other fields decide the hint until
        // the reset below.
        song.audioMetadata = AudioAnalysisResult{};
        if (ecosystem) {
            song.ecosystem = EcosystemMetadata{};
            song.ecosystem->source = source;
        }
        QCOMPARE(SongViewTexts::showsTheoryHint(song), theoryHint);
        QCOMPARE(SongViewTexts::showsPostProductionHint(song), postHint);
        // An audio file never analysed: the post-production run would be refused, no hint.
        song.audioMetadata.reset();
        QVERIFY(!SongViewTexts::showsPostProductionHint(song));
    }

    // Missing model or provider each appear as "?". isAgentic is true only for the exact
    // lower-case mode "agentic".
    void footer_data()
    {
        QTest::addColumn<std::optional<QString>>("model");
        QTest::addColumn<std::optional<QString>>("provider");
        QTest::addColumn<std::optional<QString>>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("agentic");
        using S = std::optional<QString>;
        QTest::newRow("agentic") << S(u"m1"_s) << S(u"ollama"_s) << S(u"agentic"_s) << u"Generated by m1 via ollama"_s
                                 << true;
        QTest::newRow("other mode") << S(u"m1"_s) << S(u"ollama"_s) << S(u"Agentic"_s)
                                    << u"Generated by m1 via ollama"_s << false;
        QTest::newRow("nothing") << S() << S() << S() << u"Generated by ? via ?"_s << false;
    }
    void footer()
    {
        QFETCH(std::optional<QString>, model);
        QFETCH(std::optional<QString>, provider);
        QFETCH(std::optional<QString>, mode);
        QFETCH(QString, text);
        QFETCH(bool, agentic);
        const SongMeta meta{model, provider, mode};
        QCOMPARE(SongViewTexts::footer(meta), text);
        QCOMPARE(SongViewTexts::isAgentic(meta), agentic);
    }

    // The rows match a step of count / 50 rounded down, at least 1, with bars taken at every
    // step-th index from 0. For example, 149 points use step 2 and give 75 bars ending at 148, and
    // 150 points use step 3 and give 50 bars ending at 147.
    void energySampling_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("lastIndex");
        // No points gives no bars; -1 stands for "no last index" in the comparison below.
        QTest::newRow("none") << 0 << 0 << 1 << -1;
        QTest::newRow("one") << 1 << 1 << 1 << 0;
        QTest::newRow("10") << 10 << 10 << 1 << 9;
        QTest::newRow("49") << 49 << 49 << 1 << 48;
        QTest::newRow("50") << 50 << 50 << 1 << 49;
        QTest::newRow("99") << 99 << 99 << 1 << 98;
        QTest::newRow("100") << 100 << 50 << 2 << 98;
        QTest::newRow("120") << 120 << 60 << 2 << 118;
        QTest::newRow("149") << 149 << 75 << 2 << 148;
        QTest::newRow("150") << 150 << 50 << 3 << 147;
        QTest::newRow("5000") << 5000 << 50 << 100 << 4900;
    }
    void energySampling()
    {
        QFETCH(int, count);
        QFETCH(int, bars);
        QFETCH(int, step);
        QFETCH(int, lastIndex);
        QCOMPARE(EnergyCurve::samplingStep(count), step);
        const QList<qsizetype> indices = EnergyCurve::sampledIndices(count);
        QCOMPARE(indices.size(), bars);
        QCOMPARE(indices.isEmpty() ? -1 : indices.last(), lastIndex);
        // Every sampled index is its position times the step, so sampling always starts at 0 and
        // never skips unevenly.
        for (qsizetype i = 0; i < indices.size(); ++i)
            QCOMPARE(indices.at(i), i * step);
    }

    // Heights scale to 30 for the largest energy and never drop below 2. For example, 0.25 of a
    // largest 1.0 gives 7.5, while 0.01 would give 0.3 and is raised to 2.
    void energyHeights_data()
    {
        QTest::addColumn<QList<double>>("energies");
        QTest::addColumn<QList<double>>("heights");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("scaled to the largest") << QList<double>{0.25, 1.0, 0.5} << QList<double>{7.5, 30, 15};
        QTest::newRow("at least two") << QList<double>{0.01, 1.0} << QList<double>{2, 30};
        QTest::newRow("all zero") << QList<double>{0, 0, 0} << QList<double>{2, 2, 2};
        // With no positive energy there is nothing to scale against, so every bar gets the minimum
        // 2.
        QTest::newRow("all negative") << QList<double>{-1, -0.5} << QList<double>{2, 2};
        // NaN and infinity count as 0, so 0.5 becomes the largest value and gets the full 30.
        QTest::newRow("not finite counts as 0") << QList<double>{nan, inf, 0.5} << QList<double>{2, 2, 30};
        // 100 points: every second is drawn; the largest sits at an odd position.
        QList<double> hundred(100, 0.5);
        // Index 51 is odd and not drawn, yet it still sets the scale: every drawn 0.5 is half of
        // 1.0, so each of the 50 bars is 15, not 30.
        hundred[51] = 1.0;
        QTest::newRow("largest not sampled") << hundred << QList<double>(50, 15);
    }
    void energyHeights()
    {
        QFETCH(QList<double>, energies);
        QFETCH(QList<double>, heights);
        QList<EnergyPoint> points;
        for (double energy : energies)
            points.append({double(points.size()), energy});
        QCOMPARE(EnergyCurve::barHeights(points), heights);
    }

    // The fraction is the energy clamped to 0..1; an absent value or NaN gives 0.
    void energyMapFraction_data()
    {
        QTest::addColumn<std::optional<double>>("energy");
        QTest::addColumn<double>("fraction");
        QTest::newRow("absent") << std::optional<double>() << 0.0;
        QTest::newRow("half") << std::optional<double>(0.5) << 0.5;
        QTest::newRow("above one") << std::optional<double>(3.0) << 1.0;
        QTest::newRow("negative") << std::optional<double>(-1.0) << 0.0;
        QTest::newRow("NaN") << std::optional<double>(std::numeric_limits<double>::quiet_NaN()) << 0.0;
    }
    void energyMapFraction()
    {
        QFETCH(std::optional<double>, energy);
        QFETCH(double, fraction);
        QCOMPARE(EnergyCurve::mapFraction(energy), fraction);
    }

    // Leading and trailing blanks are trimmed, including Unicode spaces such as no-break, em and
    // ideographic spaces and the paragraph separator. The rest is lower-cased with Unicode rules,
    // while inner blanks are kept.
    void tagCanonical_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("tag");
        QTest::newRow("blanks and capitals") << u"  Love-Song  "_s << u"love-song"_s;
        QTest::newRow("tabs and line breaks") << u"\t\nAcoustic\r\n"_s << u"acoustic"_s;
        QTest::newRow("unicode blanks") << u"\u00A0\u2003Fado\u3000\u2029"_s << u"fado"_s;
        QTest::newRow("inner blanks kept") << u"Road Trip"_s << u"road trip"_s;
        QTest::newRow("non-latin lower-casing") << u"ÉTÉ ΣΟΦΙΑ"_s << u"été σοφια"_s;
        // A tag made only of blanks trims to an empty string.
        QTest::newRow("only blanks") << u"   "_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void tagCanonical()
    {
        QFETCH(QString, typed);
        QFETCH(QString, tag);
        QCOMPARE(TagRules::canonical(typed), tag);
    }

    // The typed text is made canonical and appended at the end unless an equal tag is already
    // stored. Stored tags are compared as they are, not lower-cased, so a stored "Acoustic" does
    // not block "acoustic".
    void tagAdding_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("appended at the end")
            << QStringList{u"rock"_s} << u" Love-Song "_s << QStringList{u"rock"_s, u"love-song"_s};
        QTest::newRow("already there") << QStringList{u"acoustic"_s} << u"Acoustic"_s << QStringList{u"acoustic"_s};
        QTest::newRow("stored capital is another tag")
            << QStringList{u"Acoustic"_s} << u"acoustic"_s << QStringList{u"Acoustic"_s, u"acoustic"_s};
        // "é" composed in the list, typed as e + combining acute: the same tag.
        QTest::newRow("canonically equivalent")
            << QStringList{u"caf\u00E9"_s} << u"cafe\u0301"_s << QStringList{u"caf\u00E9"_s};
        // When the canonical form is empty, the list comes back unchanged.
        QTest::newRow("only spaces") << QStringList{u"rock"_s} << u"   "_s << QStringList{u"rock"_s};
        QTest::newRow("nothing typed") << QStringList{} << QString() << QStringList{};
        // Duplicates already in the list are left alone; only the new tag is checked.
        QTest::newRow("stored repeats kept")
            << QStringList{u"a"_s, u"a"_s} << u"b"_s << QStringList{u"a"_s, u"a"_s, u"b"_s};
    }
    void tagAdding()
    {
        QFETCH(QStringList, tags);
        QFETCH(QString, typed);
        QFETCH(QStringList, after);
        QCOMPARE(TagRules::adding(tags, typed), after);
    }

    // Every stored entry equal to the tag is removed. Case matters, but the composed and
    // decomposed forms of the same character count as equal.
    void tagRemoving_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("every copy goes") << QStringList{u"a"_s, u"b"_s, u"a"_s, u"c"_s} << u"a"_s
                                         << QStringList{u"b"_s, u"c"_s};
        QTest::newRow("case counts") << QStringList{u"Acoustic"_s, u"acoustic"_s} << u"acoustic"_s
                                     << QStringList{u"Acoustic"_s};
        QTest::newRow("canonically equivalent")
            << QStringList{u"cafe\u0301"_s, u"x"_s} << u"caf\u00E9"_s << QStringList{u"x"_s};
        // Removing a tag that is absent leaves the list as it was.
        QTest::newRow("absent") << QStringList{u"a"_s} << u"b"_s << QStringList{u"a"_s};
    }
    void tagRemoving()
    {
        QFETCH(QStringList, tags);
        QFETCH(QString, tag);
        QFETCH(QStringList, after);
        QCOMPARE(TagRules::removing(tags, tag), after);
    }

    // A hint is given only to a chip that is tappable and not removable. The names are fixed forms
    // wrapped around the tag text.
    void tagChipAccessibility_data()
    {
        QTest::addColumn<bool>("removable");
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<QString>("hint");
        // Activating a removable chip does not remove it (its button and the Delete key do).
        QTest::newRow("removable") << true << false << QString();
        QTest::newRow("removable wins") << true << true << QString();
        QTest::newRow("tappable") << false << true << u"Double tap to filter by this tag"_s;
        QTest::newRow("neither") << false << false << QString();
    }
    void tagChipAccessibility()
    {
        QFETCH(bool, removable);
        QFETCH(bool, tappable);
        QFETCH(QString, hint);
        QCOMPARE(TagRules::chipHint(removable, tappable), hint);
        QCOMPARE(TagRules::chipName(u"demo"_s), u"Tag: demo"_s);
        QCOMPARE(TagRules::removeButtonName(u"demo"_s), u"Remove tag demo"_s);
    }

    // Fractions are dropped rather than rounded (185.7 is "3:05"), and minutes are never folded
    // into hours. The rows put the cutoff for "too large" between 9.0e18, still formatted, and
    // 1.0e19.
    void minutesSeconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<std::optional<QString>>("text");
        using S = std::optional<QString>;
        QTest::newRow("zero") << 0.0 << S(u"0:00"_s);
        QTest::newRow("59.9") << 59.9 << S(u"0:59"_s);
        QTest::newRow("60") << 60.0 << S(u"1:00"_s);
        QTest::newRow("125.4") << 125.4 << S(u"2:05"_s);
        QTest::newRow("185.7") << 185.7 << S(u"3:05"_s);
        QTest::newRow("no hour field") << 3725.0 << S(u"62:05"_s);
        // 9.0e18 s / 60 = 1.5e17 minutes with 0 seconds left over.
        QTest::newRow("huge but whole") << 9.0e18 << S(u"150000000000000000:00"_s);
        QTest::newRow("too large") << 1.0e19 << S();
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << S();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << S();
        QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity() << S();
    }
    void minutesSeconds()
    {
        QFETCH(double, seconds);
        QFETCH(std::optional<QString>, text);
        QCOMPARE(MeasureFormat::minutesSeconds(seconds), text);
    }

    // BPM keeps one decimal and rounds, so 95.75 becomes "95.8". The centroid rounds to whole
    // hertz with " Hz", and the song-view BPM text is the whole number with " BPM".
    void measures()
    {
        QCOMPARE(MeasureFormat::bpm(120), u"120.0"_s);
        QCOMPARE(MeasureFormat::bpm(95.75), u"95.8"_s);
        QCOMPARE(MeasureFormat::spectralCentroid(1523.6), u"1524 Hz"_s);
        QCOMPARE(MeasureFormat::spectralCentroid(1843.2), u"1843 Hz"_s);
        QCOMPARE(SongViewTexts::bpm(96), u"96 BPM"_s);
    }

    // Play restarts from 0 when the position is within 0.05 s of the end or past it, but not at
    // 0.2 s before. A zero-length file always restarts.
    void restart_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("0.05 before the end") << 9.95 << 10.0 << true;
        QTest::newRow("at the end") << 10.0 << 10.0 << true;
        QTest::newRow("0.2 before the end") << 9.8 << 10.0 << false;
        QTest::newRow("start") << 0.0 << 10.0 << false;
        QTest::newRow("empty file") << 0.0 << 0.0 << true;
    }
    void restart()
    {
        QFETCH(double, current);
        QFETCH(double, duration);
        QFETCH(bool, restarts);
        QCOMPARE(PlaybackRules::restartsFromBeginning(current, duration), restarts);
    }

    // The time is x / width clamped to 0..1, times the duration; for example, 50 / 200 × 60 = 15
    // s. There is no time when the duration is 0 or NaN, and zero width gives 0 instead of a
    // division by zero.
    void seek_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("duration");
        QTest::addColumn<std::optional<double>>("time");
        using T = std::optional<double>;
        QTest::newRow("left edge") << 0.0 << 200.0 << 60.0 << T(0.0);
        QTest::newRow("middle") << 50.0 << 200.0 << 60.0 << T(15.0);
        QTest::newRow("right edge") << 200.0 << 200.0 << 60.0 << T(60.0);
        QTest::newRow("beyond right") << 260.0 << 200.0 << 60.0 << T(60.0);
        QTest::newRow("left of the track") << -5.0 << 200.0 << 60.0 << T(0.0);
        QTest::newRow("no duration") << 50.0 << 200.0 << 0.0 << T();
        QTest::newRow("NaN duration") << 50.0 << 200.0 << std::numeric_limits<double>::quiet_NaN() << T();
        QTest::newRow("zero width") << 0.0 << 0.0 << 60.0 << T(0.0);
    }
    void seek()
    {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(double, duration);
        QFETCH(std::optional<double>, time);
        QCOMPARE(PlaybackRules::seekTime(x, width, duration), time);
    }

    // Progress is current / duration clamped to 0..1. A zero or infinite duration and a NaN
    // position all give 0.
    void progress()
    {
        QCOMPARE(PlaybackRules::progress(30, 60), 0.5);
        QCOMPARE(PlaybackRules::progress(30, 0), 0.0);
        QCOMPARE(PlaybackRules::progress(90, 60), 1.0);
        QCOMPARE(PlaybackRules::progress(std::numeric_limits<double>::quiet_NaN(), 60), 0.0);
        QCOMPARE(PlaybackRules::progress(10, std::numeric_limits<double>::infinity()), 0.0);
    }
};

// These functions need no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(SongRulesTest)
#include "tst_song_rules.moc"
