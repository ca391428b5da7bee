#pragma once

#include <QWidget>

// The progress track of the inline player: a thin rail with the played part over it.
// A click anywhere in its full height reports the position as seekRequested(x, width).
class PlaybackTrack : public QWidget
{
    Q_OBJECT

public:
    explicit PlaybackTrack(QWidget *parent = nullptr);

    double fraction() const { return m_fraction; }
    // The played part, 0…1.
    void setFraction(double fraction);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void seekRequested(double x, double width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double m_fraction = 0;
    bool m_pressed = false;
};
