/*
 * Paints its own text, elided to the contents rect less the margin, instead of letting QLabel draw
 * it. shownText computes that cut, and refreshTip sets the whole text as the tooltip only while
 * the two differ. The tip is refreshed on construction, resize, font or style change, tooltip
 * request and each paint, since text changes reach no override.
 */
#include "ElidedLabel.h"

#include "ui/core/ToolTipText.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

using namespace Qt::StringLiterals;

ElidedLabel::ElidedLabel(QWidget *parent) : ElidedLabel(QString(), parent)
{ }

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // An Ignored width lets layouts squeeze the label below its hint; minimumSizeHint still sets
    // the floor.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    refreshTip();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    update();
    refreshTip();
}

void ElidedLabel::setMinimumCharacters(int count)
{
    if (count == m_minimumCharacters)
        return;
    // Negative counts are clamped to 0.
    m_minimumCharacters = std::max(0, count);
    updateGeometry();
}

QRect ElidedLabel::room() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), m_mode, std::max(0, room().width()));
}

QSize ElidedLabel::sizeHint() const
{
    // The whole text with a pixel to spare, so that at its asked-for width nothing is cut.
    const QSize hint = QLabel::sizeHint();
    const int whole = fontMetrics().horizontalAdvance(text()) + 1 + contentsMargins().left() + contentsMargins().right()
        + 2 * margin();
    return {std::max(hint.width(), whole), hint.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    if (m_minimumCharacters == 0)
        return {0, whole.height()};
    // Measured with '0' digits plus the ellipsis. With 1 character, the floor is the width of "0…"
    // plus margins, but never more than the full hint.
    const int least = fontMetrics().horizontalAdvance(QString(m_minimumCharacters, u'0') + u"…"_s)
        + contentsMargins().left() + contentsMargins().right() + 2 * margin();
    return {std::min(sizeHint().width(), least), whole.height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    refreshTip();
    QPainter painter(this);
    // visualAlignment mirrors left and right for right-to-left layouts.
    style()->drawItemText(&painter, room(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refreshTip();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        refreshTip();
}

bool ElidedLabel::event(QEvent *event)
{
    // setText() is not virtual: the tip follows the text when it is asked for and when painted.
    if (event->type() == QEvent::ToolTip)
        refreshTip();
    return QLabel::event(event);
}

void ElidedLabel::refreshTip()
{
    // An empty tip clears the tooltip when the whole text fits; comparing first avoids needless
    // setToolTip calls during paints.
    const QString tip = shownText() == text() ? QString() : ToolTipText::plain(text());
    if (toolTip() != tip)
        setToolTip(tip);
}
