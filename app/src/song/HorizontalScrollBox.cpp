/*
 * Holds one content widget at its own size hint in a scroll area with no vertical scrolling. Its
 * height depends on the width it is offered: the content height, plus the frame, plus a horizontal
 * scroll bar's height only when the content is wider than the room inside the frame.
 */
#include "HorizontalScrollBox.h"

#include <QScrollBar>

HorizontalScrollBox::HorizontalScrollBox(QWidget *content, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content);
    // With widgetResizable off, the area never resizes the content, so the content is sized to its
    // hint here.
    content->resize(content->sizeHint());
    // On the page's own background.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int HorizontalScrollBox::heightForWidth(int width) const
{
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    const int frame = 2 * frameWidth();
    // Example: content 500 wide, offered 400 with no frame, scrolls, so the scroll bar's height is
    // added.
    const bool scrolls = content.width() > width - frame;
    return content.height() + frame + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0);
}

QSize HorizontalScrollBox::sizeHint() const
{
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    const int width = content.width() + 2 * frameWidth();
    return {width, heightForWidth(width)};
}

QSize HorizontalScrollBox::minimumSizeHint() const
{
    // A minimum width of 0 lets the box shrink; the height at that width includes the scroll bar
    // for any content wider than the frame.
    return {0, heightForWidth(0)};
}

void HorizontalScrollBox::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // After a resize that adds or removes the scroll bar, the height no longer fits, so the layout
    // is asked to recompute.
    if (height() != heightForWidth(width()))
        updateGeometry();
}
