/*
 * Converts between literal text and Qt's "&" mnemonic markup: doubling, stripping and detecting
 * markers.
 */
#include "Mnemonic.h"

using namespace Qt::StringLiterals;

QString Mnemonic::escaped(const QString &text)
{
    return QString(text).replace(u'&', u"&&"_s);
}

QString Mnemonic::displayed(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An "&" makes the next character literal: "a&&b" gives "a&b" and "&Open" gives "Open". A
        // trailing "&" is kept.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

bool Mnemonic::marksMnemonic(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return true;
        // This skips the second "&" of a pair, so "&&x" marks nothing.
        ++i;
    }
    return false;
}
