#pragma once

#include "ui/seams/Clipboard.h"

#include <QStringList>

// A clipboard for tests: holds the text and the primary selection, and records every copy.
class TestClipboard : public Clipboard
{
public:
    QStringList copies;

    void setText(const QString &text) override;
    QString text() const override;
    void setSelectionText(const QString &text) override;
    QString selectionText() const override;

private:
    QString m_text;
    QString m_selection;
};
