/*
 * Makes a failure widget reach assistive technology as an alert. expose swaps in an
 * AlertAccessible, whose name is the widget's accessible name, else a label's text. sayShown
 * announces the widget again by sending a show event for it.
 */
#include "AlertAccessible.h"

#include <QLabel>

AlertAccessible::AlertAccessible(QWidget *widget)
    : QAccessibleWidget(widget, QAccessible::AlertMessage)
{
}

QString AlertAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return QAccessibleWidget::text(t);
    const QString name = widget()->accessibleName();
    if (!name.isEmpty())
        return name;
    if (const auto *label = qobject_cast<const QLabel *>(widget()))
        return label->text();
    return QAccessibleWidget::text(t);
}

void AlertAccessible::expose(QWidget *widget)
{
    if (!widget)
        return;
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    // An interface that already has the alert role is kept, so repeated calls register only one.
    if (made && made->role() == QAccessible::AlertMessage)
        return;
    if (made)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QAccessible::registerAccessibleInterface(new AlertAccessible(widget));
}

void AlertAccessible::sayShown(QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return;
    expose(widget);
    QAccessibleEvent shown(widget, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
