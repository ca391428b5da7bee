#pragma once

#include "ui/seams/MessageBoxes.h"

#include <QStringList>

// Alerts for tests: each alert is recorded and answered with the next preset button
// text; without one (or with a text that is not among its buttons) it is dismissed.
class TestMessageBoxes : public MessageBoxes
{
public:
    QStringList nextAnswers;
    // Each alert as shown; a text that follows a change while it is open is updated here.
    QList<Message> shown;
    // Runs while an alert is open, before it is answered (the test changes what it follows).
    std::function<void()> whileShown;

    int ask(QWidget *parent, const Message &message) override;
};
