#pragma once

#include <QColor>
#include <QWidget>

// A colour sample: a 32-point rounded square with a faint outline, or a 12-point dot.
class ColorSwatch : public QWidget
{
    Q_OBJECT

public:
    enum class Shape { square, dot };

    ColorSwatch(const QColor &color, Shape shape, QWidget *parent = nullptr);

    const QColor &color() const { return m_color; }
    Shape shape() const { return m_shape; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    Shape m_shape;
};
