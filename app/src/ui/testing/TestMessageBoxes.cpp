#include "TestMessageBoxes.h"

int TestMessageBoxes::ask(QWidget *, const Message &message)
{
    shown.append(message);
    const QString answer = nextAnswers.isEmpty() ? QString() : nextAnswers.takeFirst();
    for (qsizetype i = 0; i < message.buttons.size(); ++i) {
        if (message.buttons[i].text == answer)
            return int(i);
    }
    return message.buttons.isEmpty() ? -1 : cancelIndex(message);
}
