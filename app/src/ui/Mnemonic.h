#pragma once

#include <QString>

// Text from data shown on a button, menu item or tab: every "&" stays a visible "&" instead of
// marking a keyboard mnemonic.
class Mnemonic
{
public:
    Mnemonic() = delete;

    static QString escaped(const QString &text);
};
