/*
 * Decides whether an authorisation value would go over plain http to a host other than this
 * machine, and supplies the warning text for that case. An empty value, an https address, a blank
 * scheme or an unparsable address all count as not exposed.
 */
#include "CleartextAuthorization.h"

#include <QHostAddress>
#include <QUrl>

using namespace Qt::StringLiterals;

bool CleartextAuthorization::isExposed(const QString &url, const QString &authorization)
{
    if (authorization.isEmpty())
        return false;
    const QUrl parsed(url.trimmed());
    if (!parsed.isValid() || parsed.scheme().compare(u"http"_s, Qt::CaseInsensitive) != 0)
        return false;
    return !isLoopbackHost(parsed.host());
}

QString CleartextAuthorization::warning()
{
    return u"This server address uses plain http to another computer: the authorization value would be sent "
           u"unencrypted. Use an https address to protect it."_s;
}

bool CleartextAuthorization::isLoopbackHost(const QString &host)
{
    QString name = host.toLower();
    // The trailing dot is dropped first, so "localhost." and "127.0.0.1." match like their plain
    // forms.
    if (name.endsWith(u'.'))
        name.chop(1);
    if (name == u"localhost" || name.endsWith(u".localhost"))
        return true;
    const QHostAddress address(name);
    return !address.isNull() && address.isLoopback();
}
