#include "SongExportText.h"

#include "LyricsFormat.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

std::optional<QString> SongExportText::lyrics(const Song &song)
{
    if (!song.structure)
        return std::nullopt;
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

QString SongExportText::fileBaseName(const std::optional<QString> &title)
{
    QString name;
    for (const QChar c : title.value_or(QString())) {
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control
            || c.category() == QChar::Other_Format)
            continue;
        name += c;
    }
    name = name.trimmed();
    qsizetype dots = 0;
    while (dots < name.size() && name[dots] == u'.')
        ++dots;
    name = name.mid(dots).trimmed();
    return name.isEmpty() ? u"Untitled"_s : name;
}

QString SongExportText::fileName(const std::optional<QString> &title, const QString &extension)
{
    return fileBaseName(title) + u"."_s + extension;
}
