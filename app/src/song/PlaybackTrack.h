#pragma once

#include <QWidget>

// The progress track of the inline player: a thin rail with the played part over it.
// A click anywhere in its full height reports the position as seekRequested(x, width); with
// the focus, the arrows step five seconds back or on and Home and End go to either end. A
// screen reader reads it as the "Playback position" slider whose value is the time.
class PlaybackTrack : public QWidget
{
    Q_OBJECT

public:
    explicit PlaybackTrack(QWidget *parent = nullptr);

    double fraction() const { return m_fraction; }
    // The played part, 0…1.
    void setFraction(double fraction);
    // The time played and the length, in seconds: what the keys step through and a screen
    // reader reads.
    void setTimes(double current, double duration);
    double currentTime() const { return m_current; }
    double duration() const { return m_duration; }
    // "0:42 of 3:10".
    QString valueText() const;
    // Asks for the position at `seconds` (as a click there would).
    void requestTime(double seconds);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void seekRequested(double x, double width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double m_fraction = 0;
    double m_current = 0;
    double m_duration = 0;
    bool m_pressed = false;
};
