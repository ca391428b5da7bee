#pragma once

#include <QScrollArea>

// The scrolling column of a side pane: scrolls up and down only, and never gets narrower than
// its content needs (at least `leastWidth`), so dragging the pane to its minimum cuts nothing.
class PaneScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit PaneScrollArea(int leastWidth, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_leastWidth;
};
