/*
 * Decides whether typed text is an absolute http or https address with a host, and supplies the
 * error line shown when it is not.
 */
#include "sources/core/ArticleAddress.h"

#include <QUrl>

using namespace Qt::StringLiterals;

bool ArticleAddress::isWebAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (const QChar c : trimmed) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

QString ArticleAddress::refusal()
{
    return u"Only web addresses starting with http:// or https:// can be added."_s;
}
