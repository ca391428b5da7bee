#pragma once

#include <QAccessibleWidget>

// A widget that says a failure, exposed to assistive technology as an alert whose name is the
// failure's text. The AT-SPI bridge of Qt 6.4 drops alert events, but it passes on an object's
// appearance ("showing") and name changes: a screen reader speaks an alert when it appears.
class AlertAccessible : public QAccessibleWidget
{
public:
    explicit AlertAccessible(QWidget *widget);

    QString text(QAccessible::Text t) const override;

    // Gives the widget the alert role from now on, replacing the interface Qt made for it.
    static void expose(QWidget *widget);
    // Says the widget's text again: sent as the alert appearing, as a bridge passes it on.
    static void sayShown(QWidget *widget);
};
