/*
 * Keeps a control that turns busy while focused from losing its focus. setBusy attaches a Holder
 * child, found again by its object name, which watches for focus-out and disables the control
 * then. A control without the focus is disabled at once. Clearing busy removes any Holder and
 * enables the control.
 */
#include "BusyFocus.h"

#include <QEvent>
#include <QFocusEvent>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

const auto holderName = u"busyFocusHolder"_s;

// Disables its control once the user moves the focus away; a dialog or a popup opened over
// it takes the focus only for a while and leaves it held.
class Holder : public QObject
{
public:
    explicit Holder(QWidget *control) : QObject(control), m_control(control)
    {
        setObjectName(holderName);
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control && event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                QWidget *control = m_control;
                // deleteLater, not delete: the holder is still running its own eventFilter, so it
                // must outlive this call.
                deleteLater();
                control->removeEventFilter(this);
                control->setEnabled(false);
            }
        }
        return false;
    }

private:
    QWidget *m_control;
};

Holder *holderOf(const QWidget *control)
{
    return control->findChild<Holder *>(holderName, Qt::FindDirectChildrenOnly);
}

} // namespace

void BusyFocus::setBusy(QWidget *control, bool busy)
{
    if (!control)
        return;
    Holder *holder = holderOf(control);
    if (!busy) {
        if (holder) {
            control->removeEventFilter(holder);
            delete holder;
        }
        control->setEnabled(true);
        return;
    }
    // A held or already disabled control is left as it is, so repeated busy calls neither stack
    // holders nor disable a held control early.
    if (holder || !control->isEnabled())
        return;
    QWidget *window = control->window();
    if (control->isVisible() && window && window->focusWidget() == control) {
        new Holder(control);
        return;
    }
    control->setEnabled(false);
}

bool BusyFocus::isHeld(const QWidget *control)
{
    return control && holderOf(control);
}
