/*
 * Makes the sunken horizontal QFrame line that parts sections, with the given parent.
 */
#include "Divider.h"

#include <QFrame>

QFrame *Divider::horizontal(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
