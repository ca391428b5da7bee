/*
 * Declares the Clipboard implementation backed by the application's QClipboard.
 */
#pragma once

#include "Clipboard.h"

// The system clipboard (QClipboard).
class DesktopClipboard : public Clipboard
{
public:
    void setText(const QString &text) override;
    QString text() const override;
    void setSelectionText(const QString &text) override;
    QString selectionText() const override;
};
