#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// An indeterminate, spinning progress indicator. It turns while it is visible.
class ProgressSpinner : public QWidget
{
    Q_OBJECT

public:
    enum class Size { small, regular, large };

    explicit ProgressSpinner(Size size = Size::regular, QWidget *parent = nullptr);

    // The arc's colour; the palette's text colour when not set.
    void setColor(const QColor &color);
    bool isSpinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    QColor m_color;
    qreal m_angle = 0;
    QVariantAnimation *m_rotation;
};
