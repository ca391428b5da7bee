#pragma once

#include <QString>

// The general clipboard: copying replaces whatever it held with one plain text. Text selected
// with the mouse also goes to the primary selection, where the window system has one (pasted
// with the middle button).
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;
    virtual void setSelectionText(const QString &text) = 0;
    virtual QString selectionText() const = 0;
};
