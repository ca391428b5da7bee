#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

// A flat list model whose rows are identified by a text key. A new list is applied as the
// removes, moves, inserts and changes that turn the current rows into it, so selections,
// persistent indexes and the scroll position survive a refresh and only changed rows repaint.
// The rows' values live in a subclass (RecordListModel); this class holds the keys and works
// out the steps, calling the subclass to carry each one out on its storage.
class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        KeyRole = Qt::UserRole, // QString
        RecordRole, // the whole record
    };

    // Beyond this many separate insert and remove steps the new list replaces the rows in one
    // reset (each step costs a pass over the rows); selections are lost then.
    static constexpr int maxSteps = 64;
    // Beyond this many single-row moves a reorder is announced as one layout change, which
    // keeps persistent indexes on their rows as well.
    static constexpr int maxMoves = 32;

    explicit KeyedListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<QString> &keys() const { return m_keys; }
    QString keyAt(int row) const { return m_keys.value(row); }
    // Row of the key, -1 when absent.
    int rowOf(const QString &key) const { return m_rows.value(key, -1); }
    QModelIndex indexOf(const QString &key) const;

protected:
    // Turns the rows into `newKeys` by calling the storage hooks below. A list with a repeated key
    // is refused: nothing changes, the refusal is logged, and false is returned.
    bool applyKeys(const QList<QString> &newKeys);
    // Announces one changed row.
    void rowChanged(int row);

    // Storage hooks; `incoming` indexes refer to the list being applied.
    virtual void removeStored(int first, int count) = 0;
    virtual void moveStored(int from, int to) = 0; // the element ends at `to`
    virtual void insertStored(int row, int incomingFirst, int count) = 0;
    // Replaces the row with the incoming value when they differ; true when it did.
    virtual bool updateStored(int row, int incoming) = 0;
    // Row i becomes the stored row order[i].
    virtual void permuteStored(const QList<int> &order) = 0;
    // The incoming list becomes the storage.
    virtual void replaceStored() = 0;

private:
    void removeAbsent(const QHash<QString, int> &incoming);
    void reorder(const QList<QString> &newKeys, const QHash<QString, int> &oldRows);
    void reorderByMoves(const QList<QString> &target, const QList<int> &movers);
    void reorderByLayout(const QList<QString> &target);
    void insertNew(const QList<QString> &newKeys, const QHash<QString, int> &oldRows);
    void updateKept(const QList<QString> &newKeys, const QHash<QString, int> &oldRows);

    QList<QString> m_keys;
    QHash<QString, int> m_rows;
};
