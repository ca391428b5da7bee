#pragma once

#include <QWidget>

class QBoxLayout;

// The button row under a generated song: the leading buttons at the left and the song's
// action bar at the right end, with a flexible space between. When the row is too narrow
// for both, the action bar moves to a line of its own, still at the right, and nothing is
// squeezed.
class ResultActionsRow : public QWidget
{
    Q_OBJECT

public:
    ResultActionsRow(QWidget *leading, QWidget *trailing, QWidget *parent = nullptr);

    // Whether the action bar stands on a line of its own.
    bool isWrapped() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QBoxLayout *m_layout;
    QWidget *m_leading;
    QWidget *m_trailing;
};
