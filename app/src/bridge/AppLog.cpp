#include "AppLog.h"

#include <QByteArray>
#include <cstdio>

namespace AppLog {

void raw(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void info(const QString &message)
{
    raw(QByteArrayLiteral("[INFO] ") + message.toUtf8() + '\n');
}

void error(const QString &message)
{
    raw(QByteArrayLiteral("[ERROR] ") + message.toUtf8() + '\n');
}

} // namespace AppLog
