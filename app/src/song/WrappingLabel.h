#pragma once

#include <QLabel>

// A plain-text label that, while word wrap is on, breaks a word too long for its width
// anywhere instead of growing past it (a 300-character title stays inside its column).
// With word wrap off, or when its text can be selected, it is an ordinary QLabel.
class WrappingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WrappingLabel(const QString &text, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool wrapsAnywhere() const;
    // The text's lines at a text width, each as (start, length, natural width).
    struct Line
    {
        qsizetype start;
        qsizetype length;
        qreal width;
    };
    QList<Line> lines(qreal width) const;
    qreal lineSpacing() const;

    mutable QString m_cachedText;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};
