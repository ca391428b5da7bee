#pragma once

#include <QString>

// The general clipboard: copying replaces whatever it held with one plain text.
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;
};
