#pragma once

#include <QWidget>

// The green "Saved to library" capsule of the Explore result pane.
class SavedBadge : public QWidget
{
    Q_OBJECT

public:
    explicit SavedBadge(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
