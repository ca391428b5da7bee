#pragma once

#include <QString>

// A tooltip that carries outside text (a name, a tag, a job's message, a backend's error).
// Qt guesses a tooltip's format and renders anything that looks like markup: an image tag
// would be loaded, a link drawn. Every such tooltip goes through here and shows the text as
// written, line breaks kept.
class ToolTipText
{
public:
    ToolTipText() = delete;

    // The tooltip showing the text as written; empty (no tooltip) for an empty text.
    static QString plain(const QString &text);
};
