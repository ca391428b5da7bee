#pragma once

#include <QString>
#include <QUrl>

// Addresses the application links to, all in one place (https only).
namespace AppLinks {

using namespace Qt::StringLiterals;

inline QString websiteHost()
{
    return u"zarvella.com"_s;
}
inline QUrl website()
{
    return QUrl(u"https://zarvella.com"_s);
}

// The maker's online companion service.
inline QString companionHost()
{
    return u"hub.zarvella.com"_s;
}
inline QUrl companion()
{
    return QUrl(u"https://hub.zarvella.com"_s);
}

inline QUrl issues()
{
    return QUrl(u"https://github.com/zarvella/lyrantis/issues"_s);
}
inline QUrl donation()
{
    return QUrl(u"https://buymeacoffee.com/zarvella"_s);
}
inline QUrl sponsorship()
{
    return QUrl(u"https://github.com/sponsors/zarvella"_s);
}

} // namespace AppLinks
