#pragma once

#include "bridge/records/Song.h"
#include "ui/seams/PrintService.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;

// The printed song: title, metadata line, sections, notes and a footer naming the program
// and the model, on US Letter pages with 36-point margins. One routine draws the pages for
// the print panel and for PDF files; a song longer than a page continues on further pages
// (title and metadata on the first, the footer on every one). Reads the song only. The song
// is laid out once for a printable area and the layout is shared by copies of the view, so
// drawing every page of a job costs one layout. Usable on any one thread at a time.
class SongPrintView
{
public:
    static constexpr qreal pageWidth = 612;
    static constexpr qreal pageHeight = 792;
    static constexpr qreal margin = 36;

    explicit SongPrintView(const Song &song);

    const Song &song() const { return m_song; }

    // Pages needed for a printable area (in points, top-left at the origin).
    int pageCount(const QRectF &area) const;
    // Draws page `index`; the painter's unit is the point.
    void paint(QPainter &painter, const QRectF &area, int index) const;
    // The lines each page shows, top to bottom (for reading the layout without painting).
    QList<QStringList> pageTexts(const QRectF &area) const;

    // A print job for the print panel.
    PrintService::Job printJob() const;
    // Writes the pages as a PDF file, atomically; false with the reason in *error.
    bool writePdf(const QString &path, QString *error = nullptr) const;

    // The printable area of a US Letter page inside the margins.
    static QRectF letterArea();

private:
    struct Item
    {
        enum class Kind { Text, Row, Rule, Space };
        Kind kind = Kind::Text;
        QStringList texts; // one line of Text, the parts of a Row
        QFont font;
        QColor color;
        qreal height = 0;
        bool keepWithNext = false;
    };
    struct Placed
    {
        qsizetype item;
        qreal y;
    };
    struct Layout
    {
        QSizeF size;
        QList<Item> items;
        QList<QList<Placed>> pages;
    };

    // The layout for the area, made once and kept for later calls with an area of that size.
    const Layout &layout(const QRectF &area) const;
    QList<Item> items(qreal width) const;
    static QList<QList<Placed>> pages(const QList<Item> &items, const QRectF &area);
    void paintFooter(QPainter &painter, const QRectF &area) const;
    static qreal footerHeight();

    Song m_song;
    std::shared_ptr<std::shared_ptr<const Layout>> m_layout;
};
