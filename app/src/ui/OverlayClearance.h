#pragma once

#include <QList>

class QWidget;

// Controls that the window's corner overlays (the connection badge) must not cover: an
// overlay that would overlap a marked widget moves up to sit above it.
namespace OverlayClearance {
void keepClear(QWidget *widget);
bool isMarked(const QWidget *widget);
// The visible marked widgets inside `root`.
QList<QWidget *> markedWidgets(QWidget *root);
} // namespace OverlayClearance
