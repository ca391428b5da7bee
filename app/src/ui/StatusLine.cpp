/*
 * Shows a plain-text label that hides itself while empty. showMessage restarts a single-shot timer
 * whose timeout clears the text through apply, and apply emits messageChanged only when the text
 * really differs.
 */
#include "StatusLine.h"

#include <QTimer>

StatusLine::StatusLine(QWidget *parent) : StatusLine(TextStyle::Caption, TextForeground::Secondary, parent)
{ }

StatusLine::StatusLine(TextStyle style, TextForeground level, QWidget *parent)
    : QLabel(parent), m_clearTimer(new QTimer(this))
{
    setTextFormat(Qt::PlainText);
    TextStyles::apply(this, style, level);
    m_clearTimer->setSingleShot(true);
    connect(m_clearTimer, &QTimer::timeout, this, [this] { apply(QString()); });
    setVisible(false);
}

void StatusLine::showMessage(const QString &text, int durationMs)
{
    // Stopping first means an empty text or a non-positive duration leaves no older timer running
    // that could clear the new message.
    m_clearTimer->stop();
    apply(text);
    if (durationMs > 0 && !text.isEmpty())
        m_clearTimer->start(durationMs);
}

void StatusLine::clearMessage()
{
    m_clearTimer->stop();
    apply(QString());
}

bool StatusLine::isClearPending() const
{
    return m_clearTimer->isActive();
}

void StatusLine::apply(const QString &text)
{
    const bool changed = text != this->text();
    setText(text);
    setVisible(!text.isEmpty());
    if (changed)
        Q_EMIT messageChanged(text);
}
