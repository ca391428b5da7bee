/*
 * Records each alert, runs whileShown while it counts as open, then presses the button whose text
 * matches the next preset answer.
 */
#include "TestMessageBoxes.h"

int TestMessageBoxes::ask(QWidget *, const Message &message)
{
    shown.append(message);
    const qsizetype index = shown.size() - 1;
    std::function<void()> stopFollowing;
    // The setter writes into the recorded copy by index, so shown holds the latest text.
    if (message.followText)
        stopFollowing = message.followText([this, index](const QString &text) { shown[index].text = text; });
    if (whileShown)
        whileShown();
    if (stopFollowing)
        stopFollowing();
    const QString answer = nextAnswers.isEmpty() ? QString() : nextAnswers.takeFirst();
    for (qsizetype i = 0; i < message.buttons.size(); ++i) {
        if (message.buttons[i].text == answer)
            return int(i);
    }
    // No match dismisses: the Cancel index, or -1 with no Cancel button or no buttons.
    return message.buttons.isEmpty() ? -1 : cancelIndex(message);
}
