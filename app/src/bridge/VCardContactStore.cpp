#include "VCardContactStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString decode(const QByteArray &data)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        text = QString::fromLatin1(data); // older exports in a single-byte encoding
    return text;
}

// Splits at line ends (CRLF, LF or CR) and joins folded lines: a line that starts with a
// blank or a tab continues the previous one without that first character.
QStringList unfoldedLines(const QString &text)
{
    QStringList lines;
    QString current;
    bool haveCurrent = false;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start <= size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = QStringView(text).sliced(start, end - start);
        if (!line.isEmpty() && (line[0] == u' ' || line[0] == u'\t') && haveCurrent) {
            current += line.sliced(1);
        } else {
            if (haveCurrent)
                lines.append(current);
            current = line.toString();
            haveCurrent = true;
        }
        if (end >= size)
            break;
        start = end + ((text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n') ? 2 : 1);
    }
    if (haveCurrent && !current.isEmpty())
        lines.append(current);
    return lines;
}

struct ContentLine
{
    QString name; // upper case, without group
    QStringList parameters;
    QString value;
};

// "group.NAME;PARAM=x;PARAM="y:z":value". False when the line has no value separator.
bool parseContentLine(const QString &line, ContentLine &result)
{
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"')
            quoted = !quoted;
        else if (c == u':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon <= 0)
        return false;
    const QString head = line.left(colon);
    result.value = line.mid(colon + 1);
    QStringList parts = head.split(u';');
    QString name = parts.takeFirst().trimmed();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name = name.mid(dot + 1);
    if (name.isEmpty())
        return false;
    result.name = name.toUpper();
    result.parameters = parts;
    return true;
}

bool hasParameter(const ContentLine &line, QStringView key, QStringView value)
{
    for (const QString &parameter : line.parameters) {
        const qsizetype equals = parameter.indexOf(u'=');
        if (equals < 0)
            continue;
        if (QStringView(parameter).left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString values = parameter.mid(equals + 1).trimmed();
        values.remove(u'"');
        for (const auto &v : values.split(u','))
            if (v.trimmed().compare(value, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// Splits at every `separator` that is not escaped; escapes stay in the pieces.
QStringList splitUnescaped(const QString &value, QChar separator)
{
    QStringList result;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            current += c;
            current += value[++i];
        } else if (c == separator) {
            result.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    result.append(current);
    return result;
}

// Undoes the text escapes \\ \, \; \n.
QString unescapeText(const QString &value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            result += (next == u'n' || next == u'N') ? QChar(u'\n') : next;
        } else {
            result += c;
        }
    }
    return result;
}

// One name component: several values (unescaped commas) joined by a blank.
QString nameComponent(const QString &component)
{
    QStringList values;
    for (const QString &value : splitUnescaped(component, u','))
        values.append(unescapeText(value).trimmed());
    values.removeAll(QString());
    return values.join(u' ');
}

QString phoneNumber(const ContentLine &line)
{
    const bool uri = hasParameter(line, u"VALUE", u"uri") || line.value.startsWith(u"tel:", Qt::CaseInsensitive);
    if (!uri)
        return unescapeText(line.value);
    QString number = line.value;
    if (number.startsWith(u"tel:", Qt::CaseInsensitive))
        number = number.mid(4);
    const qsizetype parameters = number.indexOf(u';');
    if (parameters >= 0)
        number.truncate(parameters);
    return number;
}

struct CardBuilder
{
    ContactRecord record;
    bool hasName = false;
    QString formattedName;
    QString kind;

    ContactRecord finish() const
    {
        ContactRecord result = record;
        // A card without a structured name (allowed in vCard 4) of a person is named by
        // its formatted name.
        if (!hasName && (kind.isEmpty() || kind.compare(u"individual", Qt::CaseInsensitive) == 0))
            result.givenName = formattedName.trimmed();
        return result;
    }
};

} // namespace

VCardContactStore::VCardContactStore() : m_folder(defaultFolder())
{ }

VCardContactStore::VCardContactStore(QString folder) : m_folder(std::move(folder))
{ }

QString VCardContactStore::defaultFolder()
{
    const QString overridden = qEnvironmentVariable("LYRANTIS_CONTACTS_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/contacts"_s;
}

ContactStore::Access VCardContactStore::requestAccess() const
{
    const QFileInfo info(m_folder);
    if (!info.exists())
        return Access::denied;
    if (!info.isDir())
        return Access::error;
    return info.isReadable() && info.isExecutable() ? Access::granted : Access::denied;
}

QList<ContactRecord> VCardContactStore::enumerateContacts(bool *failed) const
{
    if (failed)
        *failed = false;
    QStringList files;
    QDirIterator it(m_folder, {u"*.vcf"_s, u"*.vcard"_s}, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    std::sort(files.begin(), files.end());

    QList<ContactRecord> contacts;
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        if (file.size() > m_maximumFileSize)
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            if (failed)
                *failed = true;
            continue;
        }
        const QByteArray data = file.read(m_maximumFileSize + 1);
        if (data.size() > m_maximumFileSize)
            continue;
        contacts.append(parse(data));
    }
    return contacts;
}

QList<ContactRecord> VCardContactStore::parse(const QByteArray &data)
{
    QList<ContactRecord> cards;
    std::optional<CardBuilder> card;
    bool malformed = false;
    const QStringList lines = unfoldedLines(decode(data));
    for (const QString &rawLine : lines) {
        if (rawLine.trimmed().isEmpty())
            continue;
        ContentLine line;
        const bool parsed = parseContentLine(rawLine, line);
        if (parsed && line.name == u"BEGIN" && line.value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            // A card that never ended is dropped.
            card.emplace();
            malformed = false;
            continue;
        }
        if (!card)
            continue;
        if (!parsed) {
            malformed = true;
            continue;
        }
        if (line.name == u"END") {
            if (line.value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
                if (!malformed)
                    cards.append(card->finish());
                card.reset();
            } else {
                malformed = true;
            }
        } else if (line.name == u"N") {
            const QStringList parts = splitUnescaped(line.value, u';');
            card->hasName = true;
            card->record.familyName = nameComponent(parts.value(0));
            card->record.givenName = nameComponent(parts.value(1));
        } else if (line.name == u"FN") {
            card->formattedName = unescapeText(line.value);
        } else if (line.name == u"KIND" || line.name == u"X-ADDRESSBOOKSERVER-KIND") {
            card->kind = line.value.trimmed();
        } else if (line.name == u"TEL") {
            card->record.phoneNumbers.append(phoneNumber(line));
        } else if (line.name == u"EMAIL") {
            card->record.emailAddresses.append(unescapeText(line.value));
        }
    }
    return cards;
}
