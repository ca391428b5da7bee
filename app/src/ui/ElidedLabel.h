#pragma once

#include <QLabel>

// A one-line plain-text label that never asks for more width than a few characters: when its
// text does not fit the width it is given, it shows the text cut with "…" and offers the whole
// text in its tooltip. text() and the accessible name stay the whole text. It asks for the
// whole text's width; where it is cut (at the end, or in the middle to keep both ends of a
// path, a handle or a number) and how few characters it keeps at the least are options.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    // Where the text is cut; Qt::ElideRight unless set.
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_mode; }
    // The fewest characters shown beside "…" when the label is squeezed; 1 unless set. With 0
    // the label can be squeezed to nothing.
    void setMinimumCharacters(int count);

    // The text as painted at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRect room() const;
    void refreshTip();

    Qt::TextElideMode m_mode = Qt::ElideRight;
    int m_minimumCharacters = 1;
};
