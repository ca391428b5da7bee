#pragma once

#include <QString>

// Diagnostic lines on standard error: "[INFO] …" and "[ERROR] …", one write per line.
namespace AppLog {
void info(const QString &message);
void error(const QString &message);
// Writes the text unchanged (no prefix, no line feed added).
void raw(const QByteArray &bytes);
}
