/*
 * Builds the lyrics and JSON texts of a song for export, and a file name from its title. fileName
 * runs the title through fileBaseName to drop unsafe characters and trim dots and blanks. It then
 * calls cutToBytes to fit the UTF-8 byte budget left after the suffix, and trims again, because
 * the cut can leave a trailing dot or blank.
 */
#include "SongExportText.h"

#include "LyricsFormat.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

std::optional<QString> SongExportText::lyrics(const Song &song)
{
    if (!song.structure)
        return std::nullopt;
    // A song without a title is headed "Untitled".
    QString text = song.title.value_or(u"Untitled"_s) + u"\n\n"_s;
    for (const SongSection &section : *song.structure) {
        text += LyricsFormat::sectionLabel(section.section) + u"\n"_s;
        text += LyricsFormat::withLineBreaks(section.lyrics) + u"\n\n"_s;
    }
    return text;
}

QString SongExportText::json(const Song &song)
{
    return QString::fromUtf8(QJsonDocument(song.toJson().toObject()).toJson(QJsonDocument::Compact));
}

namespace {

// Characters a save dialog or a file system reads as something other than a name.
bool isUnsafeInName(QChar c)
{
    switch (c.unicode()) {
    case u'/':
    case u'\\':
    case u':':
    case u'"':
    case u'*':
    case u'?':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        break;
    }
    const QChar::Category category = c.category();
    // Besides the listed ASCII characters, control, format, line-separator and paragraph-separator
    // characters are dropped.
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

QString trimmedName(QString name)
{
    name = name.trimmed();
    qsizetype lead = 0;
    // Leading dots go along with blanks, so ".hidden" becomes "hidden".
    while (lead < name.size() && (name[lead] == u'.' || name[lead].isSpace()))
        ++lead;
    qsizetype end = name.size();
    while (end > lead && (name[end - 1] == u'.' || name[end - 1].isSpace()))
        --end;
    return name.mid(lead, end - lead);
}

// The longest start of text, ending at a character boundary, whose UTF-8 form has at most
// `bytes` bytes.
QString cutToBytes(const QString &text, qsizetype bytes)
{
    // The whole text is returned unchanged when it already fits.
    if (text.toUtf8().size() <= bytes)
        return text;
    // Cutting between grapheme clusters keeps a base letter with its combining marks and never
    // splits a surrogate pair.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype used = 0;
    for (qsizetype at = boundaries.toNextBoundary(); at > 0; at = boundaries.toNextBoundary()) {
        // Adds up each cluster's UTF-8 bytes; the first cluster that would exceed the budget stops
        // the loop, and everything before it is kept.
        used += QStringView(text).mid(kept, at - kept).toUtf8().size();
        if (used > bytes)
            break;
        kept = at;
    }
    return text.left(kept);
}

} // namespace

QString SongExportText::fileBaseName(const std::optional<QString> &title)
{
    QString name;
    for (const QChar c : title.value_or(QString())) {
        if (!isUnsafeInName(c))
            name += c;
    }
    name = trimmedName(name);
    return name.isEmpty() ? u"Untitled"_s : name;
}

QString SongExportText::fileName(const std::optional<QString> &title, const QString &extension)
{
    const QString suffix = u"."_s + extension;
    // For the extension "txt" the suffix ".txt" takes 4 bytes, leaving 251 for the base name.
    const qsizetype room = maxFileNameBytes - suffix.toUtf8().size();
    QString base = trimmedName(cutToBytes(fileBaseName(title), room));
    // The cut and trim can leave nothing, for example when the room is very small, and then
    // "Untitled" is used again.
    if (base.isEmpty())
        base = u"Untitled"_s;
    return base + suffix;
}
