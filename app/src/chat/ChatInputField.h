#pragma once

#include <QPlainTextEdit>

// The composer's message field: plain text that grows from one to five lines and then
// scrolls. Return submits; Shift+Return starts a new line. Lines wrap at word boundaries; text
// holding a word of thousands of characters (a pasted blob) wraps anywhere, which the field lays
// out in linear time.
class ChatInputField : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int maximumLines = 5;
    // Words longer than this make the field wrap anywhere.
    static constexpr int longWord = 1000;

    explicit ChatInputField(QWidget *parent = nullptr);

    // Replaces the text (wrapping chosen before the text is laid out).
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Chooses the wrapping for the text the field is about to hold.
    void prepareWrapping(const QString &text);
    void updateHeight();
    int heightForLines(int lines) const;
};
