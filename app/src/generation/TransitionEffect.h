#pragma once

#include <QGraphicsEffect>

// Draws a widget part of the way in: at progress 0 it is not seen, at 1 it is drawn as it is.
// In between it is drawn with that opacity and, when it slides, moved up by the part of its
// height still to come, cut at its own edges (so it comes in from, and goes out towards, its
// top edge without covering what lies above it).
class TransitionEffect : public QGraphicsEffect
{
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)

public:
    explicit TransitionEffect(bool slides, QObject *parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    bool slides() const { return m_slides; }

protected:
    void draw(QPainter *painter) override;

private:
    bool m_slides;
    qreal m_progress = 1.0;
};
