#pragma once

// Checks that a failure is said where the user looks: the message widget is shown, lies inside
// its window and inside the visible part of every scroll area around it, is drawn in the error
// colour, and a screen reader on Linux hears it: Qt's accessibility layer reported an object
// with the alert role and a name appearing (what the AT-SPI bridge passes on as "showing"),
// for the message, a widget inside it or the widget holding it.

#include "support/AccessibilityOn.h"
#include "ui/FailureNotice.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace TestKit {

class FailureProbe
{
public:
    FailureProbe()
    {
        turnAccessibilityOn();
        current() = this;
        m_previous = QAccessible::installUpdateHandler(&FailureProbe::observe);
    }
    ~FailureProbe()
    {
        QAccessible::installUpdateHandler(m_previous);
        current() = nullptr;
    }
    FailureProbe(const FailureProbe &) = delete;
    FailureProbe &operator=(const FailureProbe &) = delete;

    void reset() { m_alerts.clear(); }
    // How many alerts appeared.
    int alertCount() const { return int(m_alerts.size()); }
    // The names the alerts appeared with, in order.
    QStringList alertNames() const
    {
        QStringList names;
        for (const Alert &alert : m_alerts)
            names.append(alert.name);
        return names;
    }

    // Whether an alert was sent for the widget, a widget inside it or the widget holding it.
    bool alerted(const QWidget *message) const
    {
        for (const Alert &alert : m_alerts) {
            const QWidget *widget = alert.widget;
            if (widget && (widget == message || message->isAncestorOf(widget) || widget->isAncestorOf(message)))
                return true;
        }
        return false;
    }

    // What is wrong with how the message is shown; empty when it is seen as a failure.
    QStringList faults(const QWidget *message) const
    {
        using namespace Qt::StringLiterals;
        QStringList found;
        if (!message)
            return {u"no message widget"_s};
        if (!message->isVisible())
            return {u"the message is not shown"_s};
        const QWidget *window = message->window();
        const QRect inWindow(message->mapTo(window, QPoint(0, 0)), message->size());
        if (!window->rect().contains(inWindow))
            found.append(u"the message (%1) lies outside its window (%2)"_s.arg(rectText(inWindow),
                                                                                 rectText(window->rect())));
        for (const QWidget *ancestor = message->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            const auto *area = qobject_cast<const QAbstractScrollArea *>(ancestor);
            if (!area)
                continue;
            const QWidget *viewport = area->viewport();
            const QRect inViewport(message->mapTo(viewport, QPoint(0, 0)), message->size());
            if (!viewport->rect().contains(inViewport))
                found.append(u"the message (%1) lies outside the visible part of %2 (%3)"_s.arg(
                    rectText(inViewport), area->objectName(), rectText(viewport->rect())));
        }
        const QLabel *label = qobject_cast<const QLabel *>(message);
        if (!label)
            label = message->findChild<QLabel *>();
        const QColor colour = label ? label->palette().color(label->foregroundRole()) : QColor();
        if (colour.rgb() != FailureNotice::errorColor().rgb())
            found.append(u"the message is drawn in %1, not the error colour"_s.arg(colour.name()));
        if (!alerted(message))
            found.append(u"no alert a screen reader hears appeared (alert role, named, shown)"_s);
        return found;
    }

private:
    static QString rectText(const QRect &rect)
    {
        using namespace Qt::StringLiterals;
        return u"%1,%2 %3x%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }

    struct Alert
    {
        QPointer<QWidget> widget;
        QString name;
    };

    static FailureProbe *&current()
    {
        static FailureProbe *probe = nullptr;
        return probe;
    }

    // Takes the place of the platform bridge: an alert counts when it reaches the bridge as an
    // object appearing with the alert role and a name.
    static void observe(QAccessibleEvent *event)
    {
        FailureProbe *probe = current();
        if (!probe || event->type() != QAccessible::ObjectShow)
            return;
        QAccessibleInterface *iface = event->accessibleInterface();
        if (!iface || iface->role() != QAccessible::AlertMessage)
            return;
        const QString name = iface->text(QAccessible::Name);
        if (name.isEmpty())
            return;
        probe->m_alerts.append({qobject_cast<QWidget *>(event->object()), name});
    }

    QAccessible::UpdateHandler m_previous = nullptr;
    QList<Alert> m_alerts;
};

} // namespace TestKit
