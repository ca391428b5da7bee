#pragma once

#include <QWidget>

// A thin linear progress bar in the brand accent, filled to a fraction (0…1).
class EnergyBar : public QWidget
{
    Q_OBJECT

public:
    explicit EnergyBar(double fraction, QWidget *parent = nullptr);

    double fraction() const { return m_fraction; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
};
