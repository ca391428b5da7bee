/*
 * Locates the server executable inside a backend project's virtual environment and builds the JSON
 * configuration entry that names it with a data folder. text assembles fixed lines and passes only
 * the two variable values through escaped, so any path yields valid JSON string contents.
 */
#include "McpSnippet.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

QString McpSnippet::serverPath(const QString &projectRoot)
{
    return QDir(projectRoot).filePath(u".venv/bin/lyrantis-mcp"_s);
}

bool McpSnippet::isInstalled(const QString &projectRoot)
{
    // A dangling link counts as an entry too.
    const QFileInfo info(serverPath(projectRoot));
    // exists follows symbolic links and reports false for a broken one, so isSymLink is checked as
    // well.
    return info.exists() || info.isSymLink();
}

QString McpSnippet::escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\"_s;
            break;
        case u'"':
            out += u"\\\""_s;
            break;
        case u'\b':
            out += u"\\b"_s;
            break;
        case u'\f':
            out += u"\\f"_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        case u'\t':
            out += u"\\t"_s;
            break;
        default:
            if (c.unicode() < 0x20)
                out += u"\\u"_s + QString::number(c.unicode(), 16).rightJustified(4, u'0');
            else
                out += c;
        }
    }
    return out;
}

QString McpSnippet::text(const QString &serverPath, const QString &dataDirectory)
{
    // The keys are fixed text. Only the command path and the data folder vary.
    const QStringList lines = {
        u"{"_s,
        u"  \"mcpServers\": {"_s,
        u"    \"lyrantis\": {"_s,
        u"      \"command\": \""_s + escaped(serverPath) + u"\","_s,
        u"      \"env\": {"_s,
        u"        \"DATA_DIR\": \""_s + escaped(dataDirectory) + u"\""_s,
        u"      }"_s,
        u"    }"_s,
        u"  }"_s,
        u"}"_s,
    };
    return lines.join(u'\n');
}
