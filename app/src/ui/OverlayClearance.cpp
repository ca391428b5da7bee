/*
 * Marks widgets with a dynamic boolean property and finds them again. The mark lives on the widget
 * itself.
 */
#include "OverlayClearance.h"

#include <QWidget>

namespace {
constexpr const char *property = "lyrantisKeepClearOfOverlays";
}

namespace OverlayClearance {

void keepClear(QWidget *widget)
{
    widget->setProperty(property, true);
}

bool isMarked(const QWidget *widget)
{
    return widget->property(property).toBool();
}

QList<QWidget *> markedWidgets(QWidget *root)
{
    QList<QWidget *> marked;
    if (!root)
        return marked;
    // The search is recursive over all descendants and excludes root itself.
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (isMarked(child) && child->isVisible())
            marked.append(child);
    }
    return marked;
}

} // namespace OverlayClearance
