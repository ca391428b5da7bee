/*
 * Routes every log write through raw(). raw() hands the bytes to a test sink when one is set, and
 * otherwise writes them to standard error and flushes at once. info and error only add their
 * prefix and a line feed.
 */
#include "AppLog.h"

#include <QByteArray>
#include <cstdio>

namespace AppLog {

namespace {
Sink &sink()
{
    static Sink current;
    return current;
}
} // namespace

void setSink(Sink newSink)
{
    sink() = std::move(newSink);
}

void raw(const QByteArray &bytes)
{
    if (const Sink &current = sink()) {
        current(bytes);
        return;
    }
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
