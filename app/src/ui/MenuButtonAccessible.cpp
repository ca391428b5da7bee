/*
 * Replaces Qt's accessible interface for a menu tool button. It reports a button-menu role with a
 * popup, offers its two actions only while the button is enabled and has a menu, and queues the
 * menu opening on the event loop. expose installs it on a given button.
 */
#include "MenuButtonAccessible.h"

#include "Mnemonic.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

MenuButtonAccessible::MenuButtonAccessible(QToolButton *button)
    : QAccessibleWidget(button, QAccessible::ButtonMenu)
{
}

QToolButton *MenuButtonAccessible::button() const
{
    return static_cast<QToolButton *>(widget());
}

QString MenuButtonAccessible::text(QAccessible::Text t) const
{
    QString shown = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && shown.isEmpty())
        shown = Mnemonic::displayed(button()->text());
    return shown;
}

QAccessible::State MenuButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.hasPopup = true;
    state.pressed = button()->isDown();
    return state;
}

QStringList MenuButtonAccessible::actionNames() const
{
    if (!widget()->isEnabled() || !button()->menu())
        return {};
    return {pressAction(), showMenuAction()};
}

void MenuButtonAccessible::doAction(const QString &actionName)
{
    if (actionName != pressAction() && actionName != showMenuAction())
        return;
    if (!widget()->isEnabled() || !button()->menu())
        return;
    // The menu runs its own event loop: opened later, not inside the caller's request.
    QPointer<QToolButton> target(button());
    QTimer::singleShot(0, target, [target] {
        if (target && target->isEnabled() && target->isVisible())
            target->showMenu();
    });
}

void MenuButtonAccessible::expose(QToolButton *button)
{
    if (!button)
        return;
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(button);
    // An interface that is already ours is kept, so calling expose again does nothing.
    if (made && dynamic_cast<MenuButtonAccessible *>(made))
        return;
    // Qt's cached interface is deleted first so that later queries return the new one.
    if (made)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QAccessible::registerAccessibleInterface(new MenuButtonAccessible(button));
}
