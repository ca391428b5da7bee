#pragma once

#include "bridge/records/AudioAnalysisResult.h"

#include <QList>
#include <QWidget>

// The energy curve of an audio analysis as a row of bottom-aligned bars, at most about a
// hundred, 3 points wide and 1 point apart, in a frame 32 points high.
class EnergyCurveChart : public QWidget
{
    Q_OBJECT

public:
    explicit EnergyCurveChart(const QList<EnergyPoint> &points, QWidget *parent = nullptr);

    // The heights of the bars drawn, left to right.
    const QList<double> &barHeights() const { return m_heights; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> m_heights;
};
