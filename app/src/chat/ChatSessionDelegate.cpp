/*
 * An item delegate for the session list. It draws each row as the style's item panel with two
 * lines over it: the title in the Body font, and below it the message count in Caption2. sizeHint
 * and paint use the same padding and line gap, so the painted lines fill exactly the height
 * reported. Selected rows use the palette's highlighted-text color for both lines.
 */
#include "ChatSessionDelegate.h"

#include "chat/core/ChatSessionListModel.h"
#include "ui/TextStyles.h"

#include <QApplication>
#include <QPainter>

namespace {
constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 6;
constexpr int lineGap = 2;
} // namespace

QSize ChatSessionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // For example, with a Body height of 17 and a Caption2 height of 13, a row is 17 + 2 + 13 + 2
    // × 6 = 44 pixels. The width follows the option's rectangle.
    const int height = QFontMetrics(TextStyles::font(TextStyle::Body)).height() + lineGap
        + QFontMetrics(TextStyles::font(TextStyle::Caption2)).height() + 2 * verticalPadding;
    return QSize(option.rect.width(), height);
}

void ChatSessionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Text and icon are cleared so the style draws only the panel (selection and hover state).
    // Both lines are painted by hand below it.
    background.text.clear();
    background.icon = QIcon();
    const QWidget *widget = option.widget;
    // Falls back to the application style when the option names no widget.
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    const QRect inner = option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);

    painter->save();
    const QFont body = TextStyles::font(TextStyle::Body);
    const QFontMetrics bodyMetrics(body);
    painter->setFont(body);
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QString title = index.data(ChatSessionListModel::TitleRole).toString();
    // One line: line breaks in a title become spaces before it is cut.
    QString oneLine = title;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The title line is as tall as one Body line and is cut with a trailing ellipsis to the inner
    // width.
    painter->drawText(QRect(inner.left(), inner.top(), inner.width(), bodyMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, bodyMetrics.elidedText(oneLine, Qt::ElideRight, inner.width()));

    const QFont caption = TextStyles::font(TextStyle::Caption2);
    painter->setFont(caption);
    QColor tertiary = TextStyles::foreground(TextForeground::Tertiary, palette);
    // A selected row uses the highlighted-text color instead of the tertiary one.
    if (selected)
        tertiary = palette.color(QPalette::HighlightedText);
    painter->setPen(tertiary);
    // The second line starts one Body line plus the gap below the top, as in sizeHint.
    const int top = inner.top() + bodyMetrics.height() + lineGap;
    painter->drawText(
        QRect(inner.left(), top, inner.width(), QFontMetrics(caption).height()), Qt::AlignLeft | Qt::AlignVCenter,
        ChatSessionListModel::messageCountText(index.data(ChatSessionListModel::MessageCountRole).toLongLong()));
    // Restores the font and pen set above.
    painter->restore();
}
