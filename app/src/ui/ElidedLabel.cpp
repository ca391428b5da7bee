#include "ElidedLabel.h"

#include "ui/core/ToolTipText.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

using namespace Qt::StringLiterals;

ElidedLabel::ElidedLabel(QWidget *parent) : ElidedLabel(QString(), parent)
{
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    refreshTip();
}

QString ElidedLabel::shownText() const
{
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    return fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const int least = fontMetrics().horizontalAdvance(u"M…"_s) + 2 * margin();
    return QSize(qMin(whole.width(), least), whole.height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    refreshTip();
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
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
    if (event->type() == QEvent::FontChange)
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
    const QString tip = shownText() == text() ? QString() : ToolTipText::plain(text());
    if (toolTip() != tip)
        setToolTip(tip);
}
