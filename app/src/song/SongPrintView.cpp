/*
 * Lays a song out for print and draws it page by page. items() flattens the song into one-line
 * Text items, metadata Rows, Rules and Spaces. pages() then stacks them into pages, moving an item
 * and the run kept with it to a new page when they would reach the footer reserve. layout() caches
 * both for an area size in a slot that every copy of the view shares, so pageCount and paint on
 * the same size lay out once. printJob and writePdf both draw through paint, which adds the footer
 * to every page.
 */
#include "SongPrintView.h"

#include "song/core/LyricsFormat.h"
#include "song/core/SongExportText.h"
#include "ui/Color.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// In points: the gap between blocks, between the parts of a Row, and part of the reserve above the
// footer.
constexpr qreal itemSpacing = 12;

QFont pageFont(int size, bool bold = false, bool italic = false)
{
    QFont font;
    // Pixel sizes are in the painter's unit, the point.
    font.setPixelSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QColor primary()
{
    return Qt::black;
}

QColor secondary()
{
    // Secondary and tertiary share their RGB values and differ only in alpha (153 against 76 of
    // 255), so tertiary prints fainter.
    return QColor(60, 60, 67, 153);
}

QColor tertiary()
{
    return QColor(60, 60, 67, 76);
}

// The text broken into lines that fit width; an empty paragraph keeps its line.
QStringList wrapped(const QString &text, const QFont &font, qreal width)
{
    QStringList lines;
    // Each '\n'-separated paragraph gets its own QTextLayout. An empty one adds an empty string,
    // which still becomes a Text item one line tall.
    const QStringList paragraphs = text.split(u'\n');
    for (const QString &paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Breaking anywhere when no word boundary fits means a word wider than the page is split
        // instead of running past the margin.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // Each createLine takes the next stretch that fits width. After the last character the
        // layout returns an invalid line and the loop ends. trimmed() drops the spaces left at
        // each break.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

// The outer pointer is made once here. Copies of the view copy only that pointer, so they all read
// and replace the same cached layout.
SongPrintView::SongPrintView(const Song &song)
    : m_song(song), m_layout(std::make_shared<std::shared_ptr<const Layout>>())
{ }

const SongPrintView::Layout &SongPrintView::layout(const QRectF &area) const
{
    // Rebuilds only when nothing is cached or the size differs; the area's position is ignored
    // because items and pages are relative to its top-left. The returned reference lasts until a
    // call with another size replaces the cached layout.
    std::shared_ptr<const Layout> &kept = *m_layout;
    if (!kept || kept->size != area.size()) {
        auto made = std::make_shared<Layout>();
        made->size = area.size();
        made->items = items(area.width());
        made->pages = pages(made->items, area);
        kept = std::move(made);
    }
    return *kept;
}

QRectF SongPrintView::letterArea()
{
    // 612 − 72 by 792 − 72: a 540 by 720 point area at the origin.
    return QRectF(0, 0, pageWidth - 2 * margin, pageHeight - 2 * margin);
}

QList<SongPrintView::Item> SongPrintView::items(qreal width) const
{
    QList<Item> out;
    const auto space = [&out](qreal height) {
        Item item;
        item.kind = Item::Kind::Space;
        item.height = height;
        out.append(item);
    };
    // Makes one Text item per wrapped line, each as tall as the font's line spacing. keepWithNext
    // goes only on the paragraph's last line, and only when keepFirstWithNext is set.
    const auto text = [&out, width](const QString &content, const QFont &font, const QColor &color,
                                    bool keepFirstWithNext = false) {
        const qreal lineHeight = QFontMetricsF(font).lineSpacing();
        const QStringList lines = wrapped(content, font, width);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            Item item;
            item.texts = {lines[i]};
            item.font = font;
            item.color = color;
            item.height = lineHeight;
            // Lines of one paragraph stay together when short; a section label stays with its lyrics.
            item.keepWithNext = keepFirstWithNext && i == lines.size() - 1;
            out.append(item);
        }
    };
    // A rule takes 9 points in all: 4 of space, a 1-point bar and 4 of space. Its colour is
    // secondary at 30% of secondary's own alpha.
    const auto rule = [&out, &space] {
        space(4);
        Item item;
        item.kind = Item::Kind::Rule;
        item.height = 1;
        item.color = Color::withOpacity(secondary(), secondary().alphaF() * 0.3);
        out.append(item);
        space(4);
    };

    text(m_song.title.value_or(u"Untitled"_s), pageFont(24, true), primary());
    space(itemSpacing);

    // Holds only the fields the song has, in this order. With none it is still appended as an
    // empty Row and takes one line of height.
    Item meta;
    meta.kind = Item::Kind::Row;
    if (m_song.genre)
        meta.texts.append(*m_song.genre);
    if (m_song.mood)
        meta.texts.append(*m_song.mood);
    if (m_song.bpm)
        meta.texts.append(QString::number(*m_song.bpm) + u" BPM"_s);
    if (m_song.key)
        meta.texts.append(u"Key: "_s + *m_song.key);
    meta.font = pageFont(11);
    meta.color = secondary();
    meta.height = QFontMetricsF(meta.font).lineSpacing();
    out.append(meta);
    space(itemSpacing);

    rule();

    // Each section is 12 points of space, then the header, 2 of space, the lyrics and 8 of space.
    // The header's last line and the 2-point space both keep with next, so pages() needs room for
    // the header, the gap and the first lyric line together.
    if (m_song.structure) {
        for (const SongSection &section : *m_song.structure) {
            space(itemSpacing);
            text(LyricsFormat::sectionHeader(section.section), pageFont(12, true), Color::platformAccent(), true);
            out.last().keepWithNext = true;
            space(2);
            out.last().keepWithNext = true;
            text(LyricsFormat::withLineBreaks(section.lyrics), pageFont(13), primary());
            space(8);
        }
    }

    // Notes come after a spaced rule, and only when present and not empty.
    if (m_song.notes && !m_song.notes->isEmpty()) {
        space(itemSpacing);
        rule();
        space(itemSpacing);
        text(*m_song.notes, pageFont(10, false, true), secondary());
    }
    return out;
}

qreal SongPrintView::footerHeight()
{
    return QFontMetricsF(pageFont(8)).lineSpacing();
}

QList<QList<SongPrintView::Placed>> SongPrintView::pages(const QList<Item> &all, const QRectF &area)
{
    // Starts with one empty page so out.last() is always valid. An empty item list still yields
    // one page.
    QList<QList<Placed>> out{QList<Placed>()};
    // Items stop above the footer's line and a further 12-point gap. For the 720-point Letter area
    // that is 708 − f, where f is the 8-point footer font's line spacing. The floor of 1 keeps the
    // limit positive for a tiny area.
    const qreal bottom = std::max(area.height() - footerHeight() - itemSpacing, qreal(1));
    qreal y = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Item &item = all[i];
        // Room for this item and the ones kept with it.
        qreal needed = item.height;
        // Adds the heights along the keepWithNext run that starts here. For a section header line
        // of height h, its 2-point space and a first lyric line of height l, that is h + 2 + l.
        for (qsizetype j = i; j + 1 < all.size() && all[j].keepWithNext; ++j)
            needed += all[j + 1].height;
        // y > 0 keeps an item taller than the limit on a fresh page instead of opening page after
        // page. Such an item runs past the limit and is clipped by paint.
        if (y > 0 && y + needed > bottom) {
            if (item.kind == Item::Kind::Space)
                continue; // space at a page break is dropped
            out.append(QList<Placed>());
            y = 0;
        }
        out.last().append({i, y});
        y += item.height;
    }
    return out;
}

int SongPrintView::pageCount(const QRectF &area) const
{
    return int(layout(area).pages.size());
}

QList<QStringList> SongPrintView::pageTexts(const QRectF &area) const
{
    // Rules and Spaces add nothing. A Row's parts are joined with one space, though paint
    // separates them by 12 points. An empty Row gives an empty string.
    const Layout &laidOut = layout(area);
    QList<QStringList> out;
    for (const QList<Placed> &page : laidOut.pages) {
        QStringList texts;
        for (const Placed &placed : page) {
            const Item &item = laidOut.items[placed.item];
            if (item.kind == Item::Kind::Text)
                texts.append(item.texts.value(0));
            else if (item.kind == Item::Kind::Row)
                texts.append(item.texts.join(u' '));
        }
        out.append(texts);
    }
    return out;
}

void SongPrintView::paint(QPainter &painter, const QRectF &area, int index) const
{
    const Layout &laidOut = layout(area);
    // save/restore keeps the fill, clip, font and pen changes from leaking into the caller's
    // painter.
    painter.save();
    painter.fillRect(area, Qt::white);
    painter.setClipRect(area);
    // An index outside the pages paints a blank white page with the footer.
    if (index >= 0 && index < laidOut.pages.size()) {
        for (const Placed &placed : laidOut.pages[index]) {
            const Item &item = laidOut.items[placed.item];
            const qreal top = area.top() + placed.y;
            switch (item.kind) {
            case Item::Kind::Space:
                break;
            case Item::Kind::Rule:
                painter.fillRect(QRectF(area.left(), top, area.width(), item.height), item.color);
                break;
            case Item::Kind::Text:
            case Item::Kind::Row: {
                painter.setFont(item.font);
                painter.setPen(item.color);
                const QFontMetricsF metrics(item.font);
                qreal x = area.left();
                for (const QString &part : item.texts) {
                    // The baseline sits one ascent below the item's top. Each Row part starts at
                    // the previous part's advance plus 12 points.
                    painter.drawText(QPointF(x, top + metrics.ascent()), part);
                    x += metrics.horizontalAdvance(part) + itemSpacing;
                }
                break;
            }
            }
        }
    }
    paintFooter(painter, area);
    painter.restore();
}

void SongPrintView::paintFooter(QPainter &painter, const QRectF &area) const
{
    const QFont font = pageFont(8);
    const QFontMetricsF metrics(font);
    // Puts the footer text in the area's last line-spacing band, the same height footerHeight
    // reserves.
    const qreal baseline = area.bottom() - metrics.lineSpacing() + metrics.ascent();
    painter.setFont(font);
    painter.setPen(tertiary());
    painter.drawText(QPointF(area.left(), baseline), u"Generated by Zarvella's Lyrantis"_s);
    // The model text is right-aligned. A missing model or provider becomes an empty string, so a
    // song with only a provider prints " via " followed by the provider.
    if (m_song.meta) {
        const QString model =
            m_song.meta->model.value_or(QString()) + u" via "_s + m_song.meta->provider.value_or(QString());
        painter.drawText(QPointF(area.right() - metrics.horizontalAdvance(model), baseline), model);
    }
}

PrintService::Job SongPrintView::printJob() const
{
    PrintService::Job job;
    // The print dialog proposes its "print to file" path from this name: the cleaned name the
    // exports use, not the raw title (which may hold "/" or quotes).
    const QString suffix = u".pdf"_s;
    // Takes the export name for extension "pdf" and chops the 4 characters of ".pdf". For example,
    // "Song.pdf" becomes "Song".
    job.documentName = SongExportText::fileName(m_song.title, suffix.mid(1)).chopped(suffix.size());
    job.margins = QMarginsF(margin, margin, margin, margin);
    // Each closure holds its own copy of the view. Those copies share the layout cache, so the job
    // keeps working after this view is gone and lays out once per area size.
    const SongPrintView view(*this);
    job.pageCount = [view](const QRectF &area) { return view.pageCount(area); };
    job.paintPage = [view](QPainter &painter, const QRectF &area, int index) { view.paint(painter, area, index); };
    // The single-page callback draws only the first page.
    job.paint = [view](QPainter &painter, const QRectF &area) { view.paint(painter, area, 0); };
    return job;
}

bool SongPrintView::writePdf(const QString &path, QString *error) const
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // QSaveFile writes to a temporary file and replaces path only on commit. Any early return
    // discards the partial file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setTitle(m_song.title.value_or(u"Untitled"_s));
        writer.setCreator(u"Lyrantis"_s);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(margin, margin, margin, margin), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(file.errorString());
        // The writer's units are dots at its resolution. Scaling by resolution / 72 lets paint
        // work in points; at 1200 dpi the scale is about 16.67.
        const qreal scale = writer.resolution() / 72.0;
        painter.scale(scale, scale);
        // The page layout applies the margins, so this is the paint rect in points moved to the
        // origin, 540 by 720 on Letter.
        const QRectF area(QPointF(), writer.pageLayout().paintRect(QPageLayout::Point).size());
        const int pages = pageCount(area);
        for (int index = 0; index < pages; ++index) {
            // A new page is started before every page but the first, because the writer already
            // opens the first.
            if (index > 0)
                writer.newPage();
            paint(painter, area, index);
        }
        if (!painter.end())
            return fail(file.errorString());
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
