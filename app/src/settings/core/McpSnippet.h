#pragma once

#include <QString>

// The code-assistant server's configuration entry: where the server executable lives in the
// backend project, and the ten-line JSON text that names it with the data folder.
class McpSnippet
{
public:
    McpSnippet() = delete;

    // The project's ".venv/bin/lyrantis-mcp".
    static QString serverPath(const QString &projectRoot);
    // Whether anything (a file or a folder) exists at the server path.
    static bool isInstalled(const QString &projectRoot);
    // A text as the contents of a JSON string: backslash, double quote and the control
    // characters escaped, everything else (the slash included) unchanged.
    static QString escaped(const QString &text);
    // The entry, ten lines joined by line feeds, no line feed after the last.
    static QString text(const QString &serverPath, const QString &dataDirectory);
};
