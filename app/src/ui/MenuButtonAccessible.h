#pragma once

#include <QAccessibleWidget>

class QToolButton;

// A tool button that opens its menu at once (instant popup), as assistive technology sees it:
// its Press and ShowMenu actions open the menu as a click or the keyboard does. Qt's own
// interface offers only ShowMenu for such a button and does nothing on it. The menu opens
// once the action's call has returned, so the caller (a screen reader over D-Bus) is never
// held while the menu is open.
class MenuButtonAccessible : public QAccessibleWidget
{
public:
    explicit MenuButtonAccessible(QToolButton *button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

    // Gives the button this interface from now on, replacing the one Qt made for it.
    static void expose(QToolButton *button);

private:
    QToolButton *button() const;
};
