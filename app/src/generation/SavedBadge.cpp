/*
 * Places a green icon and caption in a horizontal layout over a self-painted capsule of green at
 * 10 % opacity, whose ends are rounded by half its height.
 */
#include "SavedBadge.h"

#include "ui/Color.h"
#include "ui/SymbolView.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

SavedBadge::SavedBadge(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    // The 10 px side margins leave room for the capsule's rounded ends.
    layout->setContentsMargins(10, 4, 10, 4);
    const QFont font = TextStyles::font(TextStyle::Caption);
    // The icon is sized to the caption font's line height so it matches the text.
    layout->addWidget(new SymbolView(u"checkmark.circle.fill"_s, QFontMetrics(font).height(), Color::green()));
    auto *label = new QLabel(u"Saved to library"_s);
    label->setFont(font);
    TextStyles::setTextColor(label, Color::green());
    layout->addWidget(label);
}

void SavedBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::withOpacity(Color::green(), 0.1));
    const QRectF bounds = QRectF(rect());
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
}
