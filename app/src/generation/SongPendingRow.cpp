/*
 * Paints each pending job's row and handles a click on its remove button. paint and editorEvent
 * both take the row through shownRow and the button through removeButtonRect, so the spot that
 * reacts to a click is where the icon is drawn. From left to right a row has a handle icon, the
 * strategy label, a genre capsule when the job has a genre parameter, and, while hovered, a remove
 * icon at the right end.
 */
#include "SongPendingRow.h"

#include "FittedText.h"
#include "generation/core/SongQueueRowsModel.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const SongGenerationJob *jobOf(const QModelIndex &index)
{
    const auto *rows = qobject_cast<const SongQueueRowsModel *>(index.model());
    return rows ? rows->jobAt(index.row()) : nullptr;
}

int captionHeight()
{
    return QFontMetrics(TextStyles::font(TextStyle::Caption)).height();
}

} // namespace

// A square one Caption line high, 6 pixels in from the row's right edge and vertically centred;
// QRect::right() is left + width − 1, hence the +1. For example, a row at x 0 with width 300 and
// side 16 has right 299, so left = 299 − 6 − 16 + 1 = 278. The square then ends at 293, leaving 6
// pixels before 299.
QRect SongPendingRow::removeButtonRect(const QRect &row)
{
    const int side = captionHeight();
    return QRect(row.right() - 6 - side + 1, row.center().y() - side / 2, side, side);
}

// A row inside the viewport, or one with no viewport, is kept as it is. Otherwise the width is cut
// to end at the viewport's right edge, never below zero. For example, a row from x 10 with width
// 400 in a 350-wide viewport has right 409 ≥ 350, so its width becomes 340.
QRect SongPendingRow::shownRow(const QRect &row, const QWidget *viewport)
{
    if (!viewport || row.right() < viewport->width())
        return row;
    return QRect(row.left(), row.top(), std::max(0, viewport->width() - row.left()), row.height());
}

namespace {

const QWidget *viewportOf(const QStyleOptionViewItem &option)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    return view ? view->viewport() : nullptr;
}

} // namespace

// Every row has the same height, one Caption line plus 6, which fits the list's uniform item
// sizes; the index is not used.
QSize SongPendingRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width() > 0 ? option.rect.width() : 200, captionHeight() + 6);
}

void SongPendingRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SongGenerationJob *job = jobOf(index);
    if (!job)
        return;
    const QPalette &palette = option.palette;
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette);
    // Hover drives both the background tint and the remove icon.
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = shownRow(option.rect, viewportOf(option));
    if (hovered) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect), 4, 4);
        painter->fillPath(shape, Color::withOpacity(secondary, 0.08));
    }

    const QFont caption = TextStyles::font(TextStyle::Caption);
    const QFontMetrics captionMetrics(caption);
    const int side = captionMetrics.height();
    int x = rect.left() + 6;
    // The right limit for the label and capsule is the row's end, minus the 6-pixel inset, the
    // remove button's side and an 8-pixel gap. Text therefore never runs under the remove icon,
    // even while that icon is not drawn.
    const int right = rect.x() + rect.width() - 6 - side - 8;
    Icons::paint(painter, QRectF(x, rect.center().y() - side / 2.0, side, side), u"line.3.horizontal"_s, secondary);
    x += side + 8;

    const auto genre = job->parameters.constFind(u"genre"_s);
    const QFont caption2 = TextStyles::font(TextStyle::Caption2);
    const QFontMetrics caption2Metrics(caption2);
    QString genreText;
    int genreWidth = 0;
    if (genre != job->parameters.cend()) {
        genreText = SongQueueRowsModel::titleCased(*genre);
        // The 12 pixels are padding, 6 on each side of the capsule text.
        genreWidth = FittedText::width(caption2, genreText) + 12;
    }

    painter->setFont(caption);
    painter->setPen(palette.color(QPalette::Text));
    // The label gets what is left after the capsule and its 8-pixel gap, so a long label is cut
    // before the capsule is squeezed; the room is zero when nothing is left.
    const int labelRoom = qMax(0, right - x - (genreWidth > 0 ? genreWidth + 8 : 0));
    const QString label = FittedText::fitted(caption, job->strategyLabel, labelRoom);
    // The fitted label's real width places the capsule right after the text, not at a fixed
    // column.
    const int labelWidth = FittedText::width(caption, label);
    painter->drawText(QRect(x, rect.top(), labelWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    x += labelWidth + 8;

    if (genreWidth > 0) {
        const QColor purple(0xAF, 0x52, 0xDE);
        const int height = caption2Metrics.height() + 2;
        // The capsule keeps its full width unless that would pass the right limit; then it shrinks
        // to what is left, never below zero. Its text is refitted to the capsule's width minus the
        // padding.
        const QRectF capsule(x, rect.center().y() - height / 2.0, qMin(genreWidth, qMax(0, right - x)), height);
        QPainterPath shape;
        shape.addRoundedRect(capsule, height / 2.0, height / 2.0);
        painter->fillPath(shape, Color::withOpacity(purple, 0.15));
        painter->setFont(caption2);
        painter->setPen(purple);
        painter->drawText(capsule, Qt::AlignCenter | Qt::TextDontClip,
                          FittedText::fitted(caption2, genreText, int(capsule.width()) - 12));
    }

    if (hovered)
        Icons::paint(painter, QRectF(removeButtonRect(rect)), u"xmark.circle"_s, Color::withOpacity(Color::red(), 0.7));
    painter->restore();
}

bool SongPendingRow::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    // Only a left-button release inside the remove square, on a row that has a job, is consumed.
    // The square comes from the same shown row that paint uses. Every other event goes to the base
    // delegate.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && removeButtonRect(shownRow(option.rect, viewportOf(option)))
                                                     .contains(mouse->position().toPoint())) {
            if (const SongGenerationJob *job = jobOf(index)) {
                Q_EMIT removeRequested(job->id);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
