#pragma once

#include <QString>
#include <QUrl>

// Addresses the application links to, all in one place (https only).
namespace AppLinks {

inline QString websiteHost() { return QStringLiteral("zarvella.com"); }
inline QUrl website() { return QUrl(QStringLiteral("https://zarvella.com")); }

// The maker's online companion service.
inline QString companionHost() { return QStringLiteral("hub.zarvella.com"); }
inline QUrl companion() { return QUrl(QStringLiteral("https://hub.zarvella.com")); }

inline QUrl issues() { return QUrl(QStringLiteral("https://github.com/zarvella/lyrantis/issues")); }
inline QUrl donation() { return QUrl(QStringLiteral("https://buymeacoffee.com/zarvella")); }
inline QUrl sponsorship() { return QUrl(QStringLiteral("https://github.com/sponsors/zarvella")); }

} // namespace AppLinks
