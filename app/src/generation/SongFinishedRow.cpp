/*
 * Paints the rows of the finished-jobs list from the job that the row's SongQueueRowsModel holds:
 * a status icon, an optional quoted title line above the strategy label, and a trailing status
 * text at the right. sizeHint and paint share showsTitle and titleFont, so a row's height matches
 * what paint draws. A model of another kind gives no job, and then paint draws nothing.
 */
#include "SongFinishedRow.h"

#include "FittedText.h"
#include "generation/core/SongQueueRowsModel.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// Null when the index's model is not a SongQueueRowsModel; otherwise whatever jobAt gives for that
// row.
const SongGenerationJob *jobOf(const QModelIndex &index)
{
    const auto *rows = qobject_cast<const SongQueueRowsModel *>(index.model());
    return rows ? rows->jobAt(index.row()) : nullptr;
}

// A title line appears only for a completed or cancelled job that carries a song title; a failed
// job never gets one.
bool showsTitle(const SongGenerationJob &job)
{
    const SongJobStatus::Case status = job.status.statusCase();
    return (status == SongJobStatus::Case::completed || status == SongJobStatus::Case::cancelled)
        && job.songTitle.has_value();
}

QFont titleFont()
{
    QFont font = TextStyles::font(TextStyle::Caption);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

// The height is one label line, plus one pixel and a title line when a title shows, but never less
// than one Caption line, which is the icon's side; 4 is added for the 2-pixel top and bottom
// insets that paint uses. For example, a 13-pixel label and a 15-pixel title give 13 + 1 + 15 + 4
// = 33. The width falls back to 200 while the option has none.
QSize SongFinishedRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SongGenerationJob *job = jobOf(index);
    int height = QFontMetrics(TextStyles::font(TextStyle::Caption2)).height();
    if (job && showsTitle(*job))
        height += 1 + QFontMetrics(titleFont()).height();
    height = qMax(height, QFontMetrics(TextStyles::font(TextStyle::Caption)).height());
    return QSize(option.rect.width() > 0 ? option.rect.width() : 200, height + 4);
}

void SongFinishedRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SongGenerationJob *job = jobOf(index);
    if (!job)
        return;
    const QPalette &palette = option.palette;
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Insets of 6 pixels at the sides and 2 at top and bottom; the 2s match the 4 added in
    // sizeHint.
    const QRect rect = option.rect.adjusted(6, 2, -6, -2);
    int x = rect.left();

    QString symbol;
    QColor tint;
    // A status other than failed, completed or cancelled gets no icon, and the text then starts at
    // the left inset.
    switch (job->status.statusCase()) {
    case SongJobStatus::Case::failed:
        symbol = u"exclamationmark.triangle.fill"_s;
        tint = Color::red();
        break;
    case SongJobStatus::Case::completed:
        symbol = u"checkmark.circle.fill"_s;
        tint = Color::green();
        break;
    case SongJobStatus::Case::cancelled:
        symbol = u"slash.circle"_s;
        tint = Color::orange();
        break;
    default:
        break;
    }
    // The text starts 8 pixels after the icon, which is square at one Caption line's height.
    if (!symbol.isEmpty()) {
        const int side = QFontMetrics(TextStyles::font(TextStyle::Caption)).height();
        Icons::paint(painter, QRectF(x, rect.center().y() - side / 2.0, side, side), symbol, tint);
        x += side + 8;
    }

    const QFont caption2 = TextStyles::font(TextStyle::Caption2);
    const QFontMetrics caption2Metrics(caption2);
    QString trailing;
    QColor trailingColor;
    // A failed job shows its message, with runs of whitespace and line breaks collapsed so it fits
    // on one line.
    if (job->status.statusCase() == SongJobStatus::Case::failed) {
        trailing = job->status.message().simplified();
        trailingColor = Color::red();
    } else if (job->status.statusCase() == SongJobStatus::Case::cancelled) {
        // A cancelled request the backend finished anyway: its song is in the library.
        trailing = job->songId ? SongGenerationQueue::cancelledButSavedText() : u"Cancelled"_s;
        trailingColor = Color::orange();
    }
    const int end = rect.x() + rect.width();
    const int room = end - x;
    int trailingWidth = 0;
    if (!trailing.isEmpty()) {
        // The trailing text takes at most half the room right of the icon, so the label keeps the
        // other half. For example, with room 300, a 200-pixel message gets 150 and is cut to fit.
        trailingWidth = qMin(FittedText::width(caption2, trailing), room / 2);
        painter->setFont(caption2);
        painter->setPen(trailingColor);
        painter->drawText(QRect(end - trailingWidth, rect.top(), trailingWidth, rect.height()),
                          Qt::AlignVCenter | Qt::AlignRight | Qt::TextDontClip,
                          FittedText::fitted(caption2, trailing, trailingWidth));
    }

    // The label stops 8 pixels before the trailing text; with no trailing text it uses all the
    // room, and it is never negative.
    const int textRoom = qMax(0, room - (trailingWidth > 0 ? trailingWidth + 8 : 0));
    int height = caption2Metrics.height();
    const QFont title = titleFont();
    const QFontMetrics titleMetrics(title);
    if (showsTitle(*job))
        height += 1 + titleMetrics.height();
    // The one or two lines are centred as a block on the row's middle.
    int y = rect.center().y() - height / 2;
    if (showsTitle(*job)) {
        painter->setFont(title);
        painter->setPen(palette.color(QPalette::Text));
        painter->drawText(QRect(x, y, textRoom, titleMetrics.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          FittedText::fitted(title, u"\""_s + *job->songTitle + u"\""_s, textRoom));
        y += titleMetrics.height() + 1;
    }
    painter->setFont(caption2);
    painter->setPen(secondary);
    painter->drawText(QRect(x, y, textRoom, caption2Metrics.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      FittedText::fitted(caption2, job->strategyLabel, textRoom));
    painter->restore();
}
