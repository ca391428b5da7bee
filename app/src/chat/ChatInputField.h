#pragma once

#include <QPlainTextEdit>

// The composer's message field: plain text that grows from one to five lines and then
// scrolls. Return submits; Shift+Return starts a new line.
class ChatInputField : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int maximumLines = 5;

    explicit ChatInputField(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateHeight();
    int heightForLines(int lines) const;
};
