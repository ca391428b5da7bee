/*
 * Paints one source row: a hover fill, a focus outline, the type icon, the name with a "disabled"
 * tag, a last-fetched time on the right for RSS sources, and a detail line of type, category,
 * article count and any refresh failure. It keeps no view state of its own: the hover test, the
 * failure lookup and the buttons' width come from setters the list calls, and the clock is
 * replaceable so the last-fetched text can be worked out against a chosen time. Each row's rect
 * loses rowGap at its bottom, leaving space between rows, and rowRect is the same rect the list
 * uses to place its buttons.
 */
#include "sources/SourceRowDelegate.h"

#include "bridge/models/RecordListModel.h"
#include "bridge/records/ContentSourceInfo.h"
#include "sources/core/SourceText.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

// Padding inside a row, the gap between its items, and the fixed width kept for the type icon.
constexpr int insetV = 4;
constexpr int insetH = 6;
constexpr int spacing = 8;
constexpr int iconWidth = 16;

QFont nameFont()
{
    QFont font = TextStyles::font(TextStyle::Caption);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

SourceRowDelegate::SourceRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{ }

void SourceRowDelegate::setHoverTest(std::function<bool(const QModelIndex &)> isHovered)
{
    m_isHovered = std::move(isHovered);
}

void SourceRowDelegate::setFailureLookup(std::function<std::optional<QString>(const QString &)> failureOf)
{
    m_failureOf = std::move(failureOf);
}

void SourceRowDelegate::setActionsWidth(int width)
{
    m_actionsWidth = width;
}

void SourceRowDelegate::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QRect SourceRowDelegate::rowRect(const QRect &itemRect)
{
    // The gap is cut from the bottom, so it lies between this row and the next one.
    return itemRect.adjusted(0, 0, 0, -rowGap);
}

QString SourceRowDelegate::lastFetchedText(const ContentSourceInfo &source) const
{
    // Only "rss" sources get a time; the empty string makes paint skip that item.
    if (source.sourceType != u"rss"_s)
        return QString();
    return SourceText::lastFetched(source.lastFetched, m_clock());
}

QSize SourceRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int column =
        QFontMetrics(nameFont()).height() + 1 + QFontMetrics(TextStyles::font(TextStyle::Caption2)).height();
    const int icon = QFontMetrics(TextStyles::font(TextStyle::Caption)).height();
    // No width of its own: the list stretches every row to its width as that changes (a width
    // taken from the option would be the list's at its first layout, kept after it narrows).
    Q_UNUSED(option)
    return {0, std::max(column, icon) + 2 * insetV + rowGap};
}

void SourceRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ContentSourceInfo *source = RecordListModel<ContentSourceInfo>::recordOf(index);
    // A row without a record paints nothing.
    if (!source)
        return;
    const QPalette &palette = option.palette;
    // With no hover test set, no row is highlighted.
    const bool hovered = m_isHovered && m_isHovered(index);
    const QRect row = rowRect(option.rect);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (hovered) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(row), 4, 4);
        // The hover fill is the secondary text colour at 8% opacity.
        painter->fillPath(shape, Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, palette), 0.08));
    }
    if (option.state & QStyle::State_HasFocus) {
        QPen pen(Color::platformAccent(palette));
        pen.setWidthF(1);
        painter->setPen(pen);
        // Inset by half a pixel so the 1 px outline falls crisply inside the row.
        painter->drawRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

    QRect content = row.adjusted(insetH, insetV, -insetH, -insetV);
    const QFont caption = TextStyles::font(TextStyle::Caption);
    const QFont caption2 = TextStyles::font(TextStyle::Caption2);
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette);

    // Type icon.
    const int iconSize = QFontMetrics(caption).height();
    const QColor iconColor = source->enabled ? QColor(0x00, 0x7A, 0xFF) : QColor(Qt::gray);
    // The icon is vertically centred in a box of fixed width.
    const QRectF iconRect(content.left(), content.center().y() - iconSize / 2.0, iconWidth, iconSize);
    Icons::paint(painter, iconRect, SourceText::typeSymbol(source->sourceType), iconColor);
    int left = content.left() + iconWidth + spacing;
    int right = content.right();

    // Trailing items: the hover buttons' room, then the last-fetched text.
    if (hovered)
        right -= m_actionsWidth + spacing;
    const QString fetched = lastFetchedText(*source);
    if (!fetched.isEmpty()) {
        const QFontMetrics metrics(caption2);
        const int width = metrics.horizontalAdvance(fetched);
        painter->setFont(caption2);
        painter->setPen(TextStyles::foreground(TextForeground::Tertiary, palette));
        // The rect ends at right: a QRect's right() is left + width − 1, hence the + 1.
        painter->drawText(QRect(right - width + 1, content.top(), width, content.height()),
                          Qt::AlignVCenter | Qt::AlignRight, fetched);
        right -= width + spacing;
    }

    // Text column: two lines, 1 point apart, centred as a block.
    const QFont name = nameFont();
    const QFontMetrics nameMetrics(name);
    const QFontMetrics smallMetrics(caption2);
    const int blockHeight = nameMetrics.height() + 1 + smallMetrics.height();
    // Centres the two-line block: with a content centre at 20 and a block of 30, top is 20 − 15 +
    // 1 = 6.
    const int top = content.center().y() - blockHeight / 2 + 1;
    // Clamped to 0 when the trailing items have used up the whole width.
    const int width = std::max(0, right - left);

    QString disabled;
    int disabledWidth = 0;
    if (!source->enabled) {
        disabled = u"disabled"_s;
        // The 4 px are the gap between the name and the tag.
        disabledWidth = smallMetrics.horizontalAdvance(disabled) + 4;
    }
    // The name is elided to leave room for the tag.
    const QString shownName = nameMetrics.elidedText(source->name, Qt::ElideRight, std::max(0, width - disabledWidth));
    painter->setFont(name);
    painter->setPen(palette.color(QPalette::Text));
    const QRect nameRect(left, top, nameMetrics.horizontalAdvance(shownName), nameMetrics.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, shownName);
    if (!disabled.isEmpty()) {
        painter->setFont(caption2);
        painter->setPen(Color::orange());
        painter->drawText(QRect(nameRect.right() + 1 + 4, top, disabledWidth, nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, disabled);
    }

    QStringList details = {source->sourceType.toUpper(), SourceText::capitalized(source->category),
                           SourceText::articles(source->articleCount)};
    const std::optional<QString> failure = m_failureOf ? m_failureOf(source->id) : std::nullopt;
    if (failure)
        details.append(SourceText::refreshFailure(*failure));
    painter->setFont(caption2);
    int x = left;
    const int detailTop = top + nameMetrics.height() + 1;
    for (qsizetype i = 0; i < details.size(); ++i) {
        // Each detail is elided to the width still left; once none is left, the remaining details
        // are dropped.
        const int available = left + width - x;
        if (available <= 0)
            break;
        const QString shown = smallMetrics.elidedText(details.at(i), Qt::ElideRight, available);
        const int w = smallMetrics.horizontalAdvance(shown);
        // A failure is always the last detail and is drawn in red.
        painter->setPen(failure && i == details.size() - 1 ? Color::red() : secondary);
        painter->drawText(QRect(x, detailTop, w + 1, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        // 6 px between details.
        x += w + 6;
    }
    painter->restore();
}
