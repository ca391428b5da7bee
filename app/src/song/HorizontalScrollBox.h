#pragma once

#include <QScrollArea>

// Shows a widget at its full height and scrolls it sideways when it is wider than the room
// it gets (guitar tabs), so the page around it keeps its own width.
class HorizontalScrollBox : public QScrollArea
{
    Q_OBJECT

public:
    explicit HorizontalScrollBox(QWidget *content, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
