/*
 * Gives chosen menu actions their own accessible name and description for screen readers. setTexts
 * stores the texts as dynamic properties on the QAction. Its first call also installs a factory
 * with QAccessible. The factory answers only for actions that carry the name property and belong
 * to a QMenu, and wraps that menu and action in an AccessibleMenuItem. The interface reads its
 * texts back from the properties and takes its geometry, state and parent from the menu. It offers
 * one press action, which closes the menu and triggers the item. Both objects are held through
 * QPointer, so once either is destroyed the interface reports itself invalid and answers empty.
 */
#include "AccessibleMenuItem.h"

#include <QAction>
#include <QMenu>
#include <QWindow>

namespace {

// Dynamic property keys under which setTexts stores the texts on the action; text() reads them
// back each time it is asked.
constexpr char nameProperty[] = "accessibleMenuItemName";
constexpr char descriptionProperty[] = "accessibleMenuItemDescription";

// Qt asks this factory whenever it needs an interface for an object. Returning nullptr lets Qt use
// its own interface, so actions never given texts are unchanged. The first QMenu among the
// action's associated objects becomes the item's menu; an action that belongs to no menu gets no
// custom interface.
QAccessibleInterface *menuItemFactory(const QString &, QObject *object)
{
    auto *action = qobject_cast<QAction *>(object);
    if (!action || !action->property(nameProperty).isValid())
        return nullptr;
    for (QObject *owner : action->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(owner))
            return new AccessibleMenuItem(menu, action);
    }
    return nullptr;
}

} // namespace

void AccessibleMenuItem::setTexts(QAction *action, const QString &name, const QString &description)
{
    // The lambda initialises a function-local static, so the language runs it only once. The
    // factory is installed on the first labelled action and never again, however many actions are
    // labelled later.
    static const bool installed = [] {
        QAccessible::installFactory(menuItemFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // A second call on the same action overwrites the earlier texts. text() reads the properties
    // live, so there is no stored copy that must be refreshed.
    action->setProperty(nameProperty, name);
    action->setProperty(descriptionProperty, description);
}

AccessibleMenuItem::AccessibleMenuItem(QMenu *menu, QAction *action) : m_menu(menu), m_action(action)
{ }

// A QPointer becomes null once its object is destroyed, so this turns false when either the menu
// or the action goes away.
bool AccessibleMenuItem::isValid() const
{
    return m_menu && m_action;
}

QObject *AccessibleMenuItem::object() const
{
    return m_action;
}

QWindow *AccessibleMenuItem::window() const
{
    return m_menu ? m_menu->window()->windowHandle() : nullptr;
}

// A menu item is a leaf: childAt, child, childCount and indexOfChild all answer as if there are no
// children.
QAccessibleInterface *AccessibleMenuItem::childAt(int, int) const
{
    return nullptr;
}

QAccessibleInterface *AccessibleMenuItem::parent() const
{
    // The parent is Qt's interface for the menu, so assistive navigation goes up from the item
    // into its menu.
    return m_menu ? QAccessible::queryAccessibleInterface(m_menu.data()) : nullptr;
}

QAccessibleInterface *AccessibleMenuItem::child(int) const
{
    return nullptr;
}

int AccessibleMenuItem::childCount() const
{
    return 0;
}

int AccessibleMenuItem::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QString AccessibleMenuItem::text(QAccessible::Text t) const
{
    if (!m_action)
        return QString();
    // Only Name, Description and Accelerator are answered. Accelerator is the shortcut in the
    // platform's native text, and is empty when the action has none.
    switch (t) {
    case QAccessible::Name:
        return m_action->property(nameProperty).toString();
    case QAccessible::Description:
        return m_action->property(descriptionProperty).toString();
    case QAccessible::Accelerator:
        return m_action->shortcut().toString(QKeySequence::NativeText);
    default:
        return QString();
    }
}

// Assistive tools cannot change these texts; writes are ignored.
void AccessibleMenuItem::setText(QAccessible::Text, const QString &)
{ }

QRect AccessibleMenuItem::rect() const
{
    if (!isValid())
        return QRect();
    // actionGeometry is in menu-local coordinates and is mapped to the screen. For example, an
    // item at (0,40) in a menu whose top-left is at (300,200) reports a rectangle starting at
    // (300,240).
    const QRect place = m_menu->actionGeometry(m_action);
    return QRect(m_menu->mapToGlobal(place.topLeft()), place.size());
}

QAccessible::Role AccessibleMenuItem::role() const
{
    return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
}

QAccessible::State AccessibleMenuItem::state() const
{
    QAccessible::State s;
    if (!isValid())
        return s;
    // The item is invisible when the menu is closed or the action is hidden. It counts as focused
    // while it is the menu's active, highlighted action.
    s.invisible = !m_menu->isVisible() || !m_action->isVisible();
    s.focusable = true;
    s.focused = m_menu->activeAction() == m_action;
    s.disabled = !m_action->isEnabled();
    s.checkable = m_action->isCheckable();
    s.checked = m_action->isChecked();
    return s;
}

void *AccessibleMenuItem::interface_cast(QAccessible::InterfaceType type)
{
    // Only the action interface is offered; every other interface type gets nullptr.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
}

QStringList AccessibleMenuItem::actionNames() const
{
    // Disabled items and separators offer no action, so a screen reader lists no press for them.
    if (!m_action || !m_action->isEnabled() || m_action->isSeparator())
        return {};
    return {pressAction()};
}

void AccessibleMenuItem::doAction(const QString &actionName)
{
    // Any action name other than press is ignored. The action is copied into a local QPointer
    // before the menu closes, and trigger runs only if the action still exists after close().
    if (actionName != pressAction() || !m_action || !m_action->isEnabled())
        return;
    // As a click: the menu closes, then the item runs.
    const QPointer<QAction> action = m_action;
    if (m_menu)
        m_menu->close();
    if (action)
        action->trigger();
}

QStringList AccessibleMenuItem::keyBindingsForAction(const QString &actionName) const
{
    // The only key binding is the action's shortcut, reported under press; an action without a
    // shortcut gives an empty list.
    if (actionName != pressAction() || !m_action || m_action->shortcut().isEmpty())
        return {};
    return {m_action->shortcut().toString(QKeySequence::NativeText)};
}
