/*
 * Formats stored lyrics: literal backslash-n pairs become line breaks, and section names become
 * bracketed capitals, with or without underscores turned into blanks.
 */
#include "LyricsFormat.h"

#include "bridge/records/Song.h"

#include <QStringList>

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
    // "pre_chorus" becomes "[PRE CHORUS]" here and "[PRE_CHORUS]" in sectionLabel.
    name.replace(u'_', u' ');
    return u"["_s + name + u"]"_s;
}

QString LyricsFormat::sectionLabel(const QString &section)
{
    return u"["_s + section.toUpper() + u"]"_s;
}

QString LyricsFormat::flattened(const QList<SongSection> &sections)
{
    QStringList blocks;
    blocks.reserve(sections.size());
    for (const SongSection &section : sections)
        blocks.append(sectionLabel(section.section) + u"\n"_s + withLineBreaks(section.lyrics));
    // Sections "verse" with "A" and "chorus" with "B" give "[VERSE]\nA\n\n[CHORUS]\nB".
    return blocks.join(u"\n\n"_s);
}
