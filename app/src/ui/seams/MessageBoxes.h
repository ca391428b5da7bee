#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// Alerts: a title, a text, an optional informative text and buttons in the given order.
class MessageBoxes
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Role { Accept, Cancel, Destructive };

    struct Button
    {
        QString text;
        Role role = Role::Accept;
        bool isDefault = false; // Return presses it; else the platform's choice
    };

    struct Message
    {
        Icon icon = Icon::None;
        QString title;
        QString text;
        QString informativeText;
        QList<Button> buttons; // none: one "OK"
        // For a text that follows what changes while the alert is open: called as the alert
        // shows with the function that replaces its text; answers the function that stops
        // the following, called as the alert closes.
        std::function<std::function<void()>(const std::function<void(const QString &)> &)> followText;
    };

    virtual ~MessageBoxes() = default;

    // Shows the alert modally over parent's window and gives the index of the button
    // pressed; dismissing it gives the Cancel button's index, or -1 without one.
    virtual int ask(QWidget *parent, const Message &message) = 0;

    // An alert with only "OK".
    void inform(QWidget *parent, Icon icon, const QString &title, const QString &text)
    {
        ask(parent, Message{icon, title, text, QString(), {}, {}});
    }

    // The index of the button with the Cancel role, or -1.
    static int cancelIndex(const Message &message)
    {
        for (qsizetype i = 0; i < message.buttons.size(); ++i) {
            if (message.buttons[i].role == Role::Cancel)
                return int(i);
        }
        return -1;
    }
};
