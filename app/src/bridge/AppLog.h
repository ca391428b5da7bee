#pragma once

#include <QString>
#include <functional>

// Diagnostic lines on standard error: "[INFO] …" and "[ERROR] …", one write per line.
namespace AppLog {
void info(const QString &message);
void error(const QString &message);
// Writes the text unchanged (no prefix, no line feed added).
void raw(const QByteArray &bytes);

// Tests: while a sink is set, every write goes to it instead of standard error.
// Pass an empty function to write to standard error again. GUI thread only.
using Sink = std::function<void(const QByteArray &bytes)>;
void setSink(Sink sink);
} // namespace AppLog
