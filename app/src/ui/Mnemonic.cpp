#include "Mnemonic.h"

using namespace Qt::StringLiterals;

QString Mnemonic::escaped(const QString &text)
{
    return QString(text).replace(u'&', u"&&"_s);
}
