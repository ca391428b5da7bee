/*
 * Paints each contact row as two elided lines over the style's usual item background. The first
 * line is the name, passed through the ContactResolver while one exists. The second is the chunk
 * count as "<n> conversations". Every row gets the same height, worked out from the fonts alone.
 */
#include "messages/ContactRowDelegate.h"

#include "bridge/ContactResolver.h"
#include "bridge/models/RecordListModel.h"
#include "bridge/records/VectorContact.h"
#include "ui/TextStyles.h"

#include <QApplication>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int padV = 2;
constexpr int padH = 8;

} // namespace

ContactRowDelegate::ContactRowDelegate(ContactResolver *resolver, QObject *parent)
    : QStyledItemDelegate(parent), m_resolver(resolver)
{ }

QString ContactRowDelegate::shownName(const QString &name) const
{
    // m_resolver is a QPointer, so once the resolver is destroyed the backend's name is shown
    // unchanged.
    return m_resolver ? m_resolver->resolve(name) : name;
}

QSize ContactRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // One Body line plus one Caption line, the padding above and below, and 4 more pixels that
    // match the extra 2 on each side of the content rectangle in paint(). The index is ignored, so
    // all rows are equal, as setUniformItemSizes in the view expects.
    const int height = QFontMetrics(TextStyles::font(TextStyle::Body)).height()
        + QFontMetrics(TextStyles::font(TextStyle::Caption)).height() + 2 * padV + 4;
    return {option.rect.width(), height};
}

void ContactRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const VectorContact *contact = RecordListModel<VectorContact>::recordOf(index);
    // An index with no contact record draws nothing, not even a background.
    if (!contact)
        return;
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Text and icon are cleared so the style draws only background, selection and focus; the two
    // lines are drawn below in the delegate's own fonts.
    background.text.clear();
    background.icon = QIcon();
    const QWidget *widget = option.widget;
    // Without a widget in the option, the application style draws the background.
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    // On a selected row both lines take the highlighted-text colour so they stay readable on the
    // highlight.
    const QColor primary = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    const QColor secondary = selected ? palette.color(QPalette::HighlightedText)
                                      : TextStyles::foreground(TextForeground::Secondary, palette);

    const QRect content = option.rect.adjusted(padH, padV + 2, -padH, -padV - 2);
    const QFont body = TextStyles::font(TextStyle::Body);
    const QFont caption = TextStyles::font(TextStyle::Caption);
    const QFontMetrics bodyMetrics(body);
    const QFontMetrics captionMetrics(caption);

    // Saving and restoring keeps the font and pen set here from leaking into later painting with
    // the same painter.
    painter->save();
    painter->setFont(body);
    painter->setPen(primary);
    painter->drawText(QRect(content.left(), content.top(), content.width(), bodyMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      bodyMetrics.elidedText(shownName(contact->name), Qt::ElideRight, content.width()));
    painter->setFont(caption);
    painter->setPen(secondary);
    painter->drawText(
        QRect(content.left(), content.top() + bodyMetrics.height(), content.width(), captionMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        captionMetrics.elidedText(QString::number(contact->chunkCount) + u" conversations"_s, Qt::ElideRight,
                                  content.width()));
    painter->restore();
}
