#pragma once

#include "ui/seams/MessageBoxes.h"

#include <QStringList>

// Alerts for tests: each alert is recorded and answered with the next preset button
// text; without one (or with a text that is not among its buttons) it is dismissed.
class TestMessageBoxes : public MessageBoxes
{
public:
    QStringList nextAnswers;
    QList<Message> shown;

    int ask(QWidget *parent, const Message &message) override;
};
