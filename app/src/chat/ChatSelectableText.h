#pragma once

#include "chat/ChatTextLayout.h"

#include <QWidget>

// A message's text, selectable with the mouse and copied with the keyboard or the context menu.
// It is laid out by the same rules, font and wrapping width as the painted bubble beneath it, so
// every line stays where the bubble painted it.
class ChatSelectableText : public QWidget
{
    Q_OBJECT

public:
    explicit ChatSelectableText(const QFont &font, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    // The width the text wraps in (the bubble's), which may be wider than the widget.
    void setWrapWidth(int width);
    // The lines as shown, in order.
    QStringList lines() const { return m_layout.lineTexts(); }

    QString selectedText() const;
    void selectAll();
    // Copies the selection to the clipboard.
    void copy() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void select(int anchor, int position);
    // The selection made goes to the primary selection too (pasted with the middle button).
    void offerSelection() const;

    ChatTextLayout m_layout;
    QString m_text;
    int m_wrapWidth = 0;
    int m_anchor = 0;
    int m_position = 0;
};
