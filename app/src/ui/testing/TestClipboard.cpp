/*
 * Keeps clipboard and selection text in memory; only setText appends to copies, so selection
 * changes are not recorded.
 */
#include "TestClipboard.h"

void TestClipboard::setText(const QString &text)
{
    m_text = text;
    copies.append(text);
}

QString TestClipboard::text() const
{
    return m_text;
}

void TestClipboard::setSelectionText(const QString &text)
{
    m_selection = text;
}

QString TestClipboard::selectionText() const
{
    return m_selection;
}
