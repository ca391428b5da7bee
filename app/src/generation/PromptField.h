#pragma once

#include <QPlainTextEdit>

// The multi-line prompt of the Explore screen: grows with its text from three to six lines,
// then scrolls; no border of its own.
class PromptField : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit PromptField(QWidget *parent = nullptr);

    // Replaces the text unless it is already the same (keeps the cursor while typing).
    void setText(const QString &text);

Q_SIGNALS:
    void textEdited(const QString &text);

private:
    void updateHeight();

    QString m_text; // the text last shown or edited
};
