/*
 * Turns a graph list row into up to three texts (a name, an optional line under it and a count)
 * and draws them itself over the style's usual item background. textsOf is the single source of
 * those texts: sizeHint uses it to decide between a one-line and a two-line height, and paint uses
 * it to place the count at the right and the name, or the name over the subtitle, in the space
 * left over.
 */
#include "GraphEntryDelegate.h"

#include "bridge/models/RecordListModel.h"
#include "bridge/records/EmotionSummary.h"
#include "bridge/records/PersonSummary.h"
#include "bridge/records/ThemeSummary.h"
#include "ui/TextStyles.h"

#include <QApplication>
#include <QPainter>

using namespace Qt::StringLiterals;

// Tries each record type in turn and uses the first one the index yields. An index matching none
// gives three empty texts, so the row paints blank at one-line height.
GraphEntryDelegate::Texts GraphEntryDelegate::textsOf(const QModelIndex &index)
{
    if (const PersonSummary *person = RecordListModel<PersonSummary>::recordOf(index))
        return {person->name, person->role, QString::number(person->chunkCount)};
    if (const ThemeSummary *theme = RecordListModel<ThemeSummary>::recordOf(index))
        return {theme->name, QString(), QString::number(theme->frequency) + u'x'};
    if (const EmotionSummary *emotion = RecordListModel<EmotionSummary>::recordOf(index))
        return {emotion->name, u"intensity: "_s + QString::asprintf("%.2f", emotion->avgIntensity),
                QString::number(emotion->occurrences) + u'x'};
    return {};
}

QSize GraphEntryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Texts texts = textsOf(index);
    const QFontMetrics body(option.font);
    const QFontMetrics caption(TextStyles::font(TextStyle::Caption, option.font));
    // The 8 matches the 4-pixel top and bottom insets in paint. With a 16-pixel body font and a
    // 13-pixel caption font, a row is 24 pixels high, or 38 with a subtitle.
    int height = body.height() + 8;
    if (!texts.subtitle.isEmpty())
        height += caption.height() + 1;
    return {200, height};
}

void GraphEntryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Clearing the text lets the style draw the background, selection and focus without its own
    // label, which would overlap the texts drawn below.
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const Texts texts = textsOf(index);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    const QColor primary = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    // On a selected row, every text takes the highlighted text colour so that it stays readable
    // against the highlight.
    const QColor secondary = selected ? primary : TextStyles::foreground(TextForeground::Secondary, palette);
    const QColor tertiary = selected ? primary : TextStyles::foreground(TextForeground::Tertiary, palette);
    const QFont captionFont = TextStyles::font(TextStyle::Caption, option.font);
    const QRect area = option.rect.adjusted(8, 4, -8, -4);

    painter->save();
    painter->setFont(captionFont);
    const QFontMetrics captionMetrics(captionFont);
    const int countWidth = captionMetrics.horizontalAdvance(texts.count);
    painter->setPen(tertiary);
    painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, texts.count);

    // The name gets the width that the count leaves, less an 8-pixel gap.
    const QRect left = area.adjusted(0, 0, -(countWidth + 8), 0);
    const QFontMetrics body(option.font);
    if (texts.subtitle.isEmpty()) {
        painter->setFont(option.font);
        painter->setPen(primary);
        painter->drawText(left, Qt::AlignLeft | Qt::AlignVCenter,
                          body.elidedText(texts.name, Qt::ElideRight, left.width()));
    } else {
        const int total = body.height() + 1 + captionMetrics.height();
        // Centres the name and subtitle as one block. With a centre at y 20, a 16-pixel body and a
        // 13-pixel caption, the total is 30 and the name's top is 5.
        QRect nameRect(left.left(), left.center().y() - total / 2, left.width(), body.height());
        painter->setFont(option.font);
        painter->setPen(primary);
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          body.elidedText(texts.name, Qt::ElideRight, left.width()));
        // QRect::bottom() is top + height - 1, so adding 2 leaves the same 1-pixel gap counted in
        // total: the name spans 5 to 20 and the subtitle starts at 22.
        QRect subRect(left.left(), nameRect.bottom() + 2, left.width(), captionMetrics.height());
        painter->setFont(captionFont);
        painter->setPen(secondary);
        painter->drawText(subRect, Qt::AlignLeft | Qt::AlignVCenter,
                          captionMetrics.elidedText(texts.subtitle, Qt::ElideRight, left.width()));
    }
    painter->restore();
}
