#include "sources/core/SourceText.h"

#include "bridge/records/ContentSourceInfo.h"
#include "ui/core/RelativeDate.h"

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

QString SourceText::rowAccessibilityLabel(const ContentSourceInfo &source)
{
    return source.name + u", "_s + source.sourceType + u", "_s + source.category + u", "_s
        + articles(source.articleCount) + u", "_s + (source.enabled ? u"enabled"_s : u"disabled"_s);
}

QString SourceText::articles(qint64 count)
{
    return QString::number(count) + u" articles"_s;
}
