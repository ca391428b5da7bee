/*
 * Draws each library row from the SongSummary the model holds for an index, and turns clicks and
 * tooltips over a row's tag chips into tag actions. One layout pass, geometry(), places the
 * right-hand date, the title, details and tag line tops, the chips and the "+n" count. paint(),
 * chipAt() and the test accessors each recompute it from the same option and song, so what is
 * drawn and what is hit-tested agree. sizeHint() uses the same cached fonts and adds the tag line
 * only for songs with tags.
 */
#include "SongListRow.h"

#include "TagColors.h"
#include "bridge/ContactResolver.h"
#include "bridge/records/SongSummary.h"
#include "core/LibraryModel.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"
#include "ui/core/RelativeDate.h"
#include "ui/core/ToolTipText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// geometry() removes insetX on both sides and insetY + padY at top and bottom, and sizeHint() adds
// 2 * (insetY + padY), so the drawn content and the row height agree.
constexpr int insetX = 8; // the list's own inset around a row
constexpr int insetY = 4;
constexpr int padY = 2;
constexpr int lineSpacing = 2;
constexpr int columnSpacing = 8;
constexpr int detailSpacing = 8;
constexpr int chipSpacing = 4;
constexpr int chipPadX = 5;
constexpr int chipPadY = 1;

const QColor starYellow(0xFF, 0xCC, 0x00);
const QColor articleBlue(0x00, 0x7A, 0xFF);

// The fonts of one row with their line heights; chipHeight already includes the chip's vertical
// padding.
struct Fonts
{
    QFont body;
    QFont caption;
    QFont caption2;
    QFont chip;
    QFont more;
    int bodyHeight = 0;
    int captionHeight = 0;
    int caption2Height = 0;
    int chipHeight = 0;
};

// The fonts of a row for the view's font; the last one is kept (sizeHint runs for every row).
const Fonts &fontsFor(const QFont &base)
{
    // Only one base font is kept: a view that alternates between two fonts rebuilds the set on
    // each switch; `ready` forces the first build even when the base equals a default QFont.
    static QFont cachedBase;
    static Fonts cached;
    static bool ready = false;
    if (!ready || !(base == cachedBase)) {
        cachedBase = base;
        cached.body = TextStyles::font(TextStyle::Body, base);
        cached.caption = TextStyles::font(TextStyle::Caption, base);
        cached.caption2 = TextStyles::font(TextStyle::Caption2, base);
        cached.chip = base;
        // Chip and "+n" text stay at 9 points whatever the base size; only the rest of the base
        // font carries over.
        cached.chip.setPointSizeF(9);
        cached.chip.setWeight(QFont::Medium);
        cached.more = base;
        cached.more.setPointSizeF(9);
        cached.bodyHeight = QFontMetrics(cached.body).height();
        cached.captionHeight = QFontMetrics(cached.caption).height();
        cached.caption2Height = QFontMetrics(cached.caption2).height();
        cached.chipHeight = QFontMetrics(cached.chip).height() + 2 * chipPadY;
        ready = true;
    }
    return cached;
}

// A missing list and an empty list both count as no tags, so such rows get no tag line in
// sizeHint(), geometry() or the spoken text.
bool hasTags(const SongSummary &song)
{
    return song.tags && !song.tags->isEmpty();
}

// One line of text from `x`, centred in the band from `top` of `height` (no box layout of the text).
void drawLine(QPainter *painter, const QFontMetrics &metrics, qreal x, int top, int height, const QString &text)
{
    // The baseline sits at top + (band - text height) / 2 + ascent; for a 20-pixel band, a
    // 16-pixel line and an ascent of 12 it lands 14 pixels below `top`.
    painter->drawText(QPointF(x, top + (height - metrics.height()) / 2.0 + metrics.ascent()), text);
}

// On a selected row, WindowText is replaced by HighlightedText before TextStyles derives the
// level, so every text level is taken from the highlighted text colour.
QColor level(const QStyleOptionViewItem &option, TextForeground foreground)
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QPalette palette = option.palette;
    if (selected)
        palette.setColor(QPalette::Active, QPalette::WindowText, palette.color(QPalette::HighlightedText));
    return TextStyles::foreground(foreground, palette);
}

} // namespace

// Positions of one row in view coordinates, rebuilt on each call. `chips` and `chipLabels` have
// the same length and order, and paint() indexes them together.
struct SongListRow::Geometry
{
    QRect column;
    int titleTop = 0;
    int detailsTop = 0;
    int tagsTop = 0;
    QRect date;
    QString dateText;
    QList<std::pair<QRect, QString>> chips;
    QStringList chipLabels; // as shown: a shortened chip ends in "…"
    QRect more;
    QString moreText;
};

SongListRow::SongListRow(ContactResolver *contactResolver, QObject *parent)
    : QStyledItemDelegate(parent), m_contactResolver(contactResolver)
{ }

// The designator is cut off before parsing and its offset is then undone: "12:00+05:30" gives
// offsetSeconds 19800, and 12:00 minus 5 h 30 min is 06:30 UTC. An hour above 23 or a minute above
// 59 yields an empty string; the text is tried first without and then with fractional seconds.
QString SongListRow::formatDate(const QString &createdAt)
{
    // A time-zone designator ("Z", "+05:30") makes the text that moment; without one it is UTC.
    static const QRegularExpression zoned(u"^(.+)(?:Z|([+-])(\\d{2}):(\\d{2}))$"_s);
    QString time = createdAt;
    int offsetSeconds = 0;
    if (const QRegularExpressionMatch match = zoned.match(createdAt); match.hasMatch()) {
        time = match.captured(1);
        if (match.hasCaptured(2)) {
            const int hours = match.captured(3).toInt();
            const int minutes = match.captured(4).toInt();
            if (hours > 23 || minutes > 59)
                return QString();
            offsetSeconds = (match.captured(2) == u"-"_s ? -1 : 1) * (hours * 3600 + minutes * 60);
        }
    }
    std::optional<QDateTime> moment = RelativeDate::parseUtc(time);
    if (!moment)
        moment = RelativeDate::parseUtc(time, RelativeDate::Fraction::allowed);
    return moment ? RelativeDate::describe(moment->addSecs(-offsetSeconds)) : QString();
}

// The order is genre, mood, person, source name; an absent field is skipped. The person goes
// through the contact resolver while it still exists, otherwise the stored value is shown.
QStringList SongListRow::detailTexts(const SongSummary &song) const
{
    QStringList texts;
    if (song.genre)
        texts.append(*song.genre);
    if (song.mood)
        texts.append(*song.mood);
    if (song.person)
        texts.append(m_contactResolver ? m_contactResolver->resolve(*song.person) : *song.person);
    if (song.sourceInfo && song.sourceInfo->sourceName)
        texts.append(*song.sourceInfo->sourceName);
    return texts;
}

QString SongListRow::shownTitle(const SongSummary &song)
{
    // A song without a title is still named.
    return song.title.trimmed().isEmpty() ? u"Untitled"_s : song.title;
}

// Content types other than "article" and "manual" add no word; the date is added only when
// formatDate() can read it.
QString SongListRow::accessibleText(const SongSummary &song) const
{
    QStringList parts{shownTitle(song)};
    if (song.favorited)
        parts.append(u"Favorite"_s);
    if (song.contentType == u"article"_s)
        parts.append(u"Article"_s);
    else if (song.contentType == u"manual"_s)
        parts.append(u"Written by hand"_s);
    parts.append(detailTexts(song));
    if (hasTags(song))
        parts.append(u"Tags: "_s + song.tags->join(u", "_s));
    if (song.createdAt) {
        const QString date = formatDate(*song.createdAt);
        if (!date.isEmpty())
            parts.append(date);
    }
    return parts.join(u", "_s);
}

// The date is placed first, right-aligned at its own text width; the text column takes what is
// left.
SongListRow::Geometry SongListRow::geometry(const QStyleOptionViewItem &option, const SongSummary &song) const
{
    const Fonts &fonts = fontsFor(option.font);
    Geometry g;
    const QRect inner = option.rect.adjusted(insetX, insetY + padY, -insetX, -insetY - padY);
    int right = inner.right();
    if (song.createdAt) {
        g.dateText = formatDate(*song.createdAt);
        const int width = QFontMetrics(fonts.caption2).horizontalAdvance(g.dateText);
        // A QRect's right edge is left + width - 1, so this left edge makes the date end exactly
        // at inner.right().
        g.date = QRect(right - width + 1, inner.top(), width, inner.height());
        right = g.date.left() - 1 - columnSpacing;
    }
    // The clamp keeps the column's right edge from passing its left edge when the date takes the
    // whole row.
    g.column = QRect(QPoint(inner.left(), inner.top()), QPoint(std::max(inner.left(), right), inner.bottom()));
    g.titleTop = inner.top();
    g.detailsTop = g.titleTop + fonts.bodyHeight + lineSpacing;
    g.tagsTop = g.detailsTop + fonts.captionHeight + lineSpacing;
    if (hasTags(song)) {
        // Up to four chips while they fit beside the date; the first that does not fit is
        // shortened when a few letters do, and "+n" counts every tag not shown.
        const QFontMetrics chipMetrics(fonts.chip);
        const QFontMetrics moreMetrics(fonts.more);
        const auto moreWidth = [&moreMetrics](qsizetype count) {
            return moreMetrics.horizontalAdvance(u"+"_s + QString::number(count));
        };
        const QStringList &tags = *song.tags;
        const int end = g.column.right() + 1;
        int x = g.column.left();
        qsizetype shown = 0;
        for (qsizetype i = 0; i < std::min<qsizetype>(tags.size(), maxChips); ++i) {
            const qsizetype after = tags.size() - i - 1;
            // Room is kept for the count of every later tag, so "+n" still fits if a later chip
            // does not. With six tags, the first chip leaves space for chipSpacing plus the width
            // of "+5".
            const int room = end - x - (after > 0 ? chipSpacing + moreWidth(after) : 0);
            const int full = chipMetrics.horizontalAdvance(tags[i]) + 2 * chipPadX;
            const int least = chipMetrics.horizontalAdvance(tags[i].left(1) + u"…"_s) + 2 * chipPadX;
            // A chip takes its full width when that fits, else all the room left if the first
            // letter plus "…" fits, else none and the loop stops. With room 40, full 60 and least
            // 22, the chip is 40 wide and shortened.
            const int width = full <= room ? full : room >= least ? room : 0;
            if (width == 0)
                break;
            g.chips.append({QRect(x, g.tagsTop, width, fonts.chipHeight), tags[i]});
            g.chipLabels.append(width < full ? chipMetrics.elidedText(tags[i], Qt::ElideRight, width - 2 * chipPadX)
                                             : tags[i]);
            x += width + chipSpacing;
            ++shown;
            // A shortened chip is always the last one shown.
            if (width < full)
                break;
        }
        // The count covers tags beyond maxChips and those that did not fit: six tags with three
        // chips shown give "+3".
        if (tags.size() > shown) {
            g.moreText = u"+"_s + QString::number(tags.size() - shown);
            g.more = QRect(x, g.tagsTop, moreWidth(tags.size() - shown), fonts.chipHeight);
        }
    }
    return g;
}

// Each of these accessors runs the whole layout again and returns a single part of it.
QList<std::pair<QRect, QString>> SongListRow::chipRects(const QStyleOptionViewItem &option,
                                                        const SongSummary &song) const
{
    return geometry(option, song).chips;
}

QStringList SongListRow::chipLabels(const QStyleOptionViewItem &option, const SongSummary &song) const
{
    return geometry(option, song).chipLabels;
}

QString SongListRow::moreText(const QStyleOptionViewItem &option, const SongSummary &song) const
{
    return geometry(option, song).moreText;
}

SongListRow::ChipInk SongListRow::chipInk(const QStyleOptionViewItem &option, const QString &tag, bool active)
{
    if (option.state.testFlag(QStyle::State_Selected)) {
        // On the selection's highlight the tag colours would not read: the chip darkens the
        // highlight and its text takes the highlighted text's colour.
        return {Color::withOpacity(Qt::black, active ? 0.35 : 0.2), option.palette.color(QPalette::HighlightedText)};
    }
    const QColor color = TagColors::color(tag);
    return {Color::withOpacity(color, active ? 0.3 : 0.12), color};
}

// The height is the padding plus the title and details lines, plus the chip line for songs with
// tags; an index without a song gets no tag line. The width falls back to 200 when the option has
// none.
QSize SongListRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Fonts &fonts = fontsFor(option.font);
    int height = 2 * (insetY + padY) + fonts.bodyHeight + lineSpacing + fonts.captionHeight;
    const SongSummary *song = LibraryModel::songOf(index);
    if (song && hasTags(*song))
        height += lineSpacing + fonts.chipHeight;
    return QSize(option.rect.width() > 0 ? option.rect.width() : 200, height);
}

void SongListRow::warmUp(const QFont &font)
{
    const Fonts &fonts = fontsFor(font);
    TextStyles::warmUp({fonts.body, fonts.caption, fonts.caption2, fonts.chip, fonts.more});
    // The scratch image is discarded at return; the icons are painted at the size and in the tints
    // that paint() uses.
    QImage scratch(QSize(32, 32), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    const int iconSize = QFontMetrics(fonts.caption2).ascent();
    const QRectF iconRect(0, 0, iconSize, iconSize);
    Icons::paint(&painter, iconRect, u"star.fill"_s, starYellow);
    Icons::paint(&painter, iconRect, u"antenna.radiowaves.left.and.right"_s, articleBlue);
    Icons::paint(&painter, iconRect, u"pencil"_s, Color::green());
}

// An index without a song draws nothing, not even the background.
void SongListRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SongSummary *song = LibraryModel::songOf(index);
    if (!song)
        return;
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The text is cleared so that the style draws only the selection and hover panel, not the
    // model's display text.
    base.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);
    // The outline is drawn over the panel and under the row's content.
    if (m_menuSongId && *m_menuSongId == song->id) {
        // The row the open menu acts on, outlined in the highlight colour.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(2, 2, -2, -2), 5, 5);
        painter->restore();
    }

    const Fonts &fonts = fontsFor(option.font);
    const Geometry g = geometry(option, *song);
    const QColor primary = level(option, TextForeground::Primary);
    const QColor secondary = level(option, TextForeground::Secondary);
    const QColor tertiary = level(option, TextForeground::Tertiary);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Clipping to the row keeps icons and text from drawing into neighbouring rows.
    painter->setClipRect(option.rect);

    // Title line.
    int x = g.column.left();
    if (song->favorited) {
        const int size = QFontMetrics(fonts.caption2).ascent();
        // The star takes the caption2 ascent as its size and is centred on the title line; the
        // title then starts 4 pixels after it.
        const QRectF star(x, g.titleTop + (fonts.bodyHeight - size) / 2.0, size, size);
        Icons::paint(painter, star, u"star.fill"_s, starYellow);
        x += size + 4;
    }
    painter->setFont(fonts.body);
    painter->setPen(primary);
    const QRect titleRect(x, g.titleTop, std::max(0, g.column.right() - x + 1), fonts.bodyHeight);
    const QFontMetrics bodyMetrics(fonts.body);
    drawLine(painter, bodyMetrics, x, g.titleTop, fonts.bodyHeight,
             bodyMetrics.elidedText(shownTitle(*song), Qt::ElideRight, titleRect.width()));

    // Details line.
    x = g.column.left();
    const int detailsRight = g.column.right();
    const int iconSize = QFontMetrics(fonts.caption2).ascent();
    // An icon that would run past the column is skipped and does not move `x`.
    const auto icon = [&](const QString &symbol, const QColor &tint) {
        if (x + iconSize > detailsRight)
            return;
        Icons::paint(painter, QRectF(x, g.detailsTop + (fonts.captionHeight - iconSize) / 2.0, iconSize, iconSize),
                     symbol, tint);
        x += iconSize + detailSpacing;
    };
    if (song->contentType == u"article"_s)
        icon(u"antenna.radiowaves.left.and.right"_s, articleBlue);
    if (song->contentType == u"manual"_s)
        icon(u"pencil"_s, Color::green());
    painter->setFont(fonts.caption);
    painter->setPen(secondary);
    const QFontMetrics captionMetrics(fonts.caption);
    // Each text is shortened to the room left; once `x` passes the column's right edge the
    // remaining texts are dropped.
    for (const QString &text : detailTexts(*song)) {
        if (x > detailsRight)
            break;
        const int available = detailsRight - x + 1;
        const QString shown = captionMetrics.elidedText(text, Qt::ElideRight, available);
        drawLine(painter, captionMetrics, x, g.detailsTop, fonts.captionHeight, shown);
        x += captionMetrics.horizontalAdvance(shown) + detailSpacing;
    }

    // Tag line.
    const QFontMetrics chipMetrics(fonts.chip);
    for (qsizetype i = 0; i < g.chips.size(); ++i) {
        const auto &[rect, tag] = g.chips[i];
        // A chip is drawn stronger when its tag matches the library's filter by
        // LibraryFilter::sameTag().
        const ChipInk ink = chipInk(option, tag, m_selectedTag && LibraryFilter::sameTag(*m_selectedTag, tag));
        QPainterPath capsule;
        // A corner radius of half the height rounds the chip's ends fully.
        capsule.addRoundedRect(QRectF(rect), rect.height() / 2.0, rect.height() / 2.0);
        painter->fillPath(capsule, ink.fill);
        painter->setFont(fonts.chip);
        painter->setPen(ink.text);
        // The label may be the shortened "…" form from the layout, not the tag itself.
        drawLine(painter, chipMetrics, rect.left() + chipPadX, rect.top(), rect.height(), g.chipLabels[i]);
    }
    if (!g.moreText.isEmpty()) {
        painter->setFont(fonts.more);
        painter->setPen(tertiary);
        drawLine(painter, QFontMetrics(fonts.more), g.more.left(), g.more.top(), g.more.height(), g.moreText);
    }

    // Date.
    if (!g.date.isNull()) {
        painter->setFont(fonts.caption2);
        painter->setPen(tertiary);
        drawLine(painter, QFontMetrics(fonts.caption2), g.date.left(), g.date.top(), g.date.height(), g.dateText);
    }
    painter->restore();
}

// Hit-testing uses the same layout as paint(), so a point counts only inside a drawn chip, and a
// tag hidden behind "+n" is never hit.
std::optional<QString> SongListRow::chipAt(const QStyleOptionViewItem &option, const SongSummary &song,
                                           const QPoint &position) const
{
    if (!hasTags(song))
        return std::nullopt;
    for (const auto &[rect, tag] : geometry(option, song).chips) {
        if (rect.contains(position))
            return tag;
    }
    return std::nullopt;
}

bool SongListRow::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                              const QModelIndex &index)
{
    // A double click is handled as a press, so it cannot select the row through a chip either.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    // Without a callback every mouse event goes straight to the base delegate.
    if (m_onTagTap && (press || release)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const SongSummary *song = LibraryModel::songOf(index);
        if (song && mouse->button() == Qt::LeftButton) {
            if (const std::optional<QString> tag = chipAt(option, *song, mouse->position().toPoint())) {
                if (release) {
                    const TagTap tap = m_onTagTap; // the callback may change this delegate
                    tap(*tag);
                }
                return true; // a chip takes the click; the row's selection stays
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool SongListRow::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                            const QModelIndex &index)
{
    // Only a chip has its own tooltip; elsewhere the base delegate answers.
    if (event->type() == QEvent::ToolTip) {
        if (const SongSummary *song = LibraryModel::songOf(index)) {
            if (const std::optional<QString> tag = chipAt(option, *song, event->pos())) {
                QToolTip::showText(event->globalPos(),
                                   ToolTipText::plain(u"Tag: "_s + *tag + u"\nTap to filter by this tag"_s), view);
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
