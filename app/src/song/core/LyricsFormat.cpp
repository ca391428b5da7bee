#include "LyricsFormat.h"

using namespace Qt::StringLiterals;

QString LyricsFormat::withLineBreaks(const QString &stored)
{
    QString text = stored;
    text.replace(u"\\n"_s, u"\n"_s);
    return text;
}

QString LyricsFormat::sectionHeader(const QString &section)
{
    QString name = section.toUpper();
    name.replace(u'_', u' ');
    return u"["_s + name + u"]"_s;
}

QString LyricsFormat::sectionLabel(const QString &section)
{
    return u"["_s + section.toUpper() + u"]"_s;
}
