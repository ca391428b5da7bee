#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QWidget>

// A short text (and optionally a symbol before it) in a tinted capsule: the text and
// symbol in the colour, the capsule filled with the colour at a low opacity.
class CapsuleLabel : public QWidget
{
    Q_OBJECT

public:
    CapsuleLabel(const QString &text, const QColor &color, const QFont &font, const QMargins &padding,
                 qreal fillOpacity, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    const QString &symbol() const { return m_symbol; }
    // A symbol drawn before the text, 4 points apart.
    void setSymbol(const QString &symbol);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int symbolExtent() const;

    QString m_text;
    QString m_symbol;
    QColor m_color;
    QMargins m_padding;
    qreal m_fillOpacity;
};
