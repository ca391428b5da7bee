#pragma once

#include "ui/seams/Clipboard.h"

#include <QStringList>

// A clipboard for tests: holds the text and records every copy.
class TestClipboard : public Clipboard
{
public:
    QStringList copies;

    void setText(const QString &text) override;
    QString text() const override;

private:
    QString m_text;
};
