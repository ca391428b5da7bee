#pragma once

#include <QTextEdit>

// Plain text the user can select with the mouse and the keyboard and copy, wrapped at word
// boundaries and, for a word longer than the width, anywhere. It is as tall as its text at
// the width it gets, never scrolls itself and leaves the wheel to the page around it.
class SelectableText : public QTextEdit
{
    Q_OBJECT

public:
    SelectableText(const QString &text, const QFont &font, QWidget *parent = nullptr);

    // The text exactly as given.
    const QString &text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};
