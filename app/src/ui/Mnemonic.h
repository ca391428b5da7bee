#pragma once

#include <QString>

// Text from data shown on a button, menu item or tab: every "&" stays a visible "&" instead of
// marking a keyboard mnemonic.
class Mnemonic
{
public:
    Mnemonic() = delete;

    static QString escaped(const QString &text);
    // The text as a button, menu item or tab shows it: a marking "&" gone, "&&" shown as "&".
    static QString displayed(const QString &text);
    // Whether the text marks a mnemonic (a single "&" before a character).
    static bool marksMnemonic(const QString &text);
};
