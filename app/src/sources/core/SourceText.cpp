/*
 * Builds the screen's display strings from source and article records: capitalised names, type
 * symbols, counts, relative fetch times, failure lines and accessibility labels. Every member is
 * static and keeps no state. The refresh-failure text names sources as the current source list
 * calls them.
 */
#include "sources/core/SourceText.h"

#include "bridge/records/ArticleInfo.h"
#include "bridge/records/ContentSourceInfo.h"
#include "ui/core/RelativeDate.h"

#include <QLocale>

using namespace Qt::StringLiterals;

const QStringList &SourceText::categories()
{
    static const QStringList list = {u"tech"_s, u"world"_s, u"science"_s, u"business"_s, u"culture"_s, u"custom"_s};
    return list;
}

QString SourceText::capitalized(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        // Apostrophes and combining marks stay inside a word. So "don't" becomes "Don't" rather
        // than "Don'T", and an accent never starts a new word.
        if (c.isLetterOrNumber() || c == u'\'' || c.isMark()) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return result;
}

QString SourceText::typeSymbol(const QString &sourceType)
{
    if (sourceType == u"rss"_s)
        return u"dot.radiowaves.left.and.right"_s;
    if (sourceType == u"url"_s)
        return u"doc.text"_s;
    if (sourceType == u"text"_s)
        return u"text.alignleft"_s;
    return u"questionmark.circle"_s;
}

QString SourceText::lastFetched(const std::optional<QString> &lastFetched, const QDateTime &now)
{
    if (!lastFetched)
        return u"Never"_s;
    const std::optional<QDateTime> moment = RelativeDate::parseUtc(*lastFetched, RelativeDate::Fraction::refused);
    return moment ? RelativeDate::describe(*moment, now) : u"?"_s;
}

QString SourceText::rowAccessibilityLabel(const ContentSourceInfo &source, const std::optional<QString> &refreshFailure)
{
    QString label = source.name + u", "_s + source.sourceType + u", "_s + source.category + u", "_s
        + articles(source.articleCount) + u", "_s + (source.enabled ? u"enabled"_s : u"disabled"_s);
    if (refreshFailure)
        label += u", "_s + SourceText::refreshFailure(*refreshFailure);
    return label;
}

QString SourceText::refreshFailure(const QString &reason)
{
    return reason.isEmpty() ? u"Refresh failed"_s : u"Refresh failed: "_s + reason;
}

QString SourceText::refreshFailures(const QMap<QString, QString> &failed, const QList<ContentSourceInfo> &sources)
{
    constexpr qsizetype listed = 5;
    const auto nameOf = [&sources](const QString &id) {
        for (const ContentSourceInfo &source : sources)
            if (source.id == id)
                return source.name;
        return id;
    };
    const auto line = [&](const QString &id, const QString &reason) {
        return reason.isEmpty() ? nameOf(id) : nameOf(id) + u": "_s + reason;
    };
    // A single failure fits on one line without a count.
    if (failed.size() == 1)
        return u"Could not refresh "_s + line(failed.firstKey(), failed.first());
    QStringList lines{u"Could not refresh "_s + QString::number(failed.size()) + u" sources:"_s};
    // The header already counts as one line, so the loop stops after five names. For example,
    // seven failures give the header, five "name: reason" lines and "and 2 more". Names follow the
    // map's ascending id order.
    for (auto it = failed.cbegin(); it != failed.cend() && lines.size() <= listed; ++it)
        lines.append(line(it.key(), it.value()));
    if (failed.size() > listed)
        lines.append(u"and "_s + QString::number(failed.size() - listed) + u" more"_s);
    return lines.join(u'\n');
}

QString SourceText::addedAddress(const ArticleInfo &article, const QList<ContentSourceInfo> &sources)
{
    for (const ContentSourceInfo &source : sources) {
        // Only a feed source with the article's source id supplies the name. A matching feed with
        // neither its own name nor the article's source name is passed over, and the article title
        // is used.
        if (source.id != article.sourceId || source.sourceType != u"rss"_s)
            continue;
        const QString name = !source.name.isEmpty() ? source.name : article.sourceName;
        if (!name.isEmpty())
            return u"Added: "_s + name;
    }
    return u"Added: "_s + article.title;
}

QString SourceText::articles(qint64 count)
{
    return QString::number(count) + u" articles"_s;
}

QString SourceText::actionFailure(const QString &verb, const QString &name, const QString &reason)
{
    // The multi-argument arg fills all three markers in one pass, so a name or reason containing
    // "%3" is not substituted a second time.
    return u"Could not %1 %2: %3"_s.arg(verb, name, reason);
}

qsizetype SourceText::characterCount(const QString &text)
{
    qsizetype count = text.size();
    // A high surrogate directly followed by a low one is one character, so the count drops by one
    // and the pair is skipped. For example, "a😀" is three UTF-16 units and two characters. A lone
    // surrogate still counts as one.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) {
            --count;
            ++i;
        }
    }
    return count;
}

QString SourceText::pastedTextTooLong(qsizetype length)
{
    // A fixed US English locale groups the digits with commas whatever the user's locale is, as in
    // "2,000,000".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return u"This text is %1 characters long; the limit is %2 characters. Shorten it to add it."_s.arg(
        english.toString(qint64(length)), english.toString(qint64(maxPastedLength)));
}
