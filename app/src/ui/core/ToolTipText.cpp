#include "ToolTipText.h"

using namespace Qt::StringLiterals;

QString ToolTipText::plain(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Escaped text inside an element is always read as markup, so it is never guessed plain
    // and shown with its entities.
    return u"<span style=\"white-space: pre-wrap\">"_s + text.toHtmlEscaped() + u"</span>"_s;
}
