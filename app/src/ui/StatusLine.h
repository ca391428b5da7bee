#pragma once

#include "TextStyles.h"

#include <QLabel>

class QTimer;

// A one-line status text that clears itself: showMessage() shows a text for a duration,
// and a newer text replaces it and starts the duration again. The line is hidden while
// it has no text.
class StatusLine : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLine(QWidget *parent = nullptr);
    StatusLine(TextStyle style, TextForeground level, QWidget *parent = nullptr);

    // Shows the text; after durationMs (when positive) the line clears itself.
    void showMessage(const QString &text, int durationMs);
    // Clears the text at once and stops the pending clear.
    void clearMessage();
    QString message() const { return text(); }
    bool isClearPending() const;

Q_SIGNALS:
    void messageChanged(const QString &text);

private:
    void apply(const QString &text);

    QTimer *m_clearTimer;
};
