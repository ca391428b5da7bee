#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>

// A plain button drawn as a text in a capsule filled with a colour at a low opacity.
class CapsuleButton : public QAbstractButton
{
    Q_OBJECT

public:
    CapsuleButton(const QString &text, const QColor &fill, const QFont &font, const QMargins &padding,
                  qreal fillOpacity, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QMargins m_padding;
    qreal m_fillOpacity;
};
