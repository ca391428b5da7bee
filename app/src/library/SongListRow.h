#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

class ContactResolver;
struct SongSummary;

// Paints one library entry: the star of a favourite and the title; the details (source
// icon, genre, mood, the person's name, the article source); up to four tag chips and "+n";
// and, on the right, how long ago the song was made. A click on a chip calls the tag
// callback (when set) instead of selecting the row.
class SongListRow : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using TagTap = std::function<void(const QString &tag)>;

    static constexpr int maxChips = 4;

    explicit SongListRow(ContactResolver *contactResolver, QObject *parent = nullptr);

    // The library's active tag filter, whose chips are drawn stronger.
    void setSelectedTag(const std::optional<QString> &tag) { m_selectedTag = tag; }
    void setOnTagTap(TagTap onTagTap) { m_onTagTap = std::move(onTagTap); }
    // The song whose row menu is open: its row is outlined while the menu stays.
    void setMenuSongId(const std::optional<QString> &songId) { m_menuSongId = songId; }
    const std::optional<QString> &menuSongId() const { return m_menuSongId; }

    // The creation text as shown: relative to now ("2 days ago"), or empty when unreadable.
    static QString formatDate(const QString &createdAt);
    // The texts of the details line, in order (without the source icon).
    QStringList detailTexts(const SongSummary &song) const;
    // The title as the row shows it: "Untitled" for a song without one.
    static QString shownTitle(const SongSummary &song);
    // What a screen reader reads for the row: the title, then what the row shows in words.
    QString accessibleText(const SongSummary &song) const;

    // Where the chips of a row stand, with their tags, and the count of the tags not shown ("+2")
    // (also for tests).
    QList<std::pair<QRect, QString>> chipRects(const QStyleOptionViewItem &option, const SongSummary &song) const;
    QStringList chipLabels(const QStyleOptionViewItem &option, const SongSummary &song) const;
    QString moreText(const QStyleOptionViewItem &option, const SongSummary &song) const;

    // The colours of a row's tag chip; `active` for the library's tag filter.
    struct ChipInk
    {
        QColor fill;
        QColor text;
    };
    static ChipInk chipInk(const QStyleOptionViewItem &option, const QString &tag, bool active);

    // Loads the fonts of rows drawn in `font` and draws their common characters and symbols
    // once off screen, so that the first rows shown draw from the font and icon caches.
    static void warmUp(const QFont &font);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    struct Geometry;
    Geometry geometry(const QStyleOptionViewItem &option, const SongSummary &song) const;
    std::optional<QString> chipAt(const QStyleOptionViewItem &option, const SongSummary &song,
                                  const QPoint &position) const;

    QPointer<ContactResolver> m_contactResolver;
    std::optional<QString> m_selectedTag;
    std::optional<QString> m_menuSongId;
    TagTap m_onTagTap;
};
