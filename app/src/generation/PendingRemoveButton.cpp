/*
 * An invisible, focusable button sized to the caption line height that ignores the mouse. It
 * paints a red remove icon with a focus ring only while it has keyboard focus.
 */
#include "PendingRemoveButton.h"

#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QPainter>

using namespace Qt::StringLiterals;

PendingRemoveButton::PendingRemoveButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    // Clicks pass through to the row beneath, so only the keyboard or an accessibility action
    // triggers this button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(u"Remove from queue"_s);
    setAccessibleDescription(u"Remove this song from the pending queue"_s);
}

QSize PendingRemoveButton::sizeHint() const
{
    const int side = QFontMetrics(TextStyles::font(TextStyle::Caption)).height();
    return QSize(side, side);
}

void PendingRemoveButton::paintEvent(QPaintEvent *)
{
    // Without focus nothing is drawn, so the row's own painting shows through.
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    Icons::paint(&painter, box.adjusted(1, 1, -1, -1), u"xmark.circle"_s, Color::withOpacity(Color::red(), 0.7));
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box);
}
