#pragma once

#include <QLabel>

// A one-line plain-text label that never asks for more width than a few characters: when its
// text does not fit the width it is given, it shows the text cut with "…" and offers the whole
// text in its tooltip. text() and the accessible name stay the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    // The text as painted at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refreshTip();
};
