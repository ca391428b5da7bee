#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

// A flat list model whose rows are identified by a text key. A new list is applied as the
// removes, moves, inserts and changes that turn the current rows into it, so selections,
// persistent indexes and the scroll position survive a refresh and only changed rows repaint.
// The rows' values live in a subclass (RecordListModel); this class holds the keys and works
// out the steps. While the steps are announced the values stay where they are: each row
// names the stored value it shows or the incoming one (slotOf()), and the incoming list
// becomes the storage in one go at the end.
class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        KeyRole = Qt::UserRole, // QString
        RecordRole, // the whole record
    };

    // Up to this many separate removals, moves and insertions are announced one by one; a
    // list that needs more is announced as one layout change, in which persistent indexes
    // follow their rows (and those of removed rows become invalid).
    static constexpr int maxSteps = 32;

    explicit KeyedListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<QString> &keys() const { return m_keys; }
    QString keyAt(int row) const { return m_keys.value(row); }
    // Row of the key, -1 when absent; also right inside the signals of a list being applied.
    int rowOf(const QString &key) const;
    QModelIndex indexOf(const QString &key) const;
    // True while a new list is being applied (from inside the model's own signals).
    bool isApplying() const { return m_applying; }

protected:
    // Turns the rows into `newKeys`, announcing each step. A list with a repeated key is refused:
    // nothing changes, the refusal is logged, and false is returned.
    bool applyKeys(const QList<QString> &newKeys);
    // Announces one changed row.
    void rowChanged(int row);

    // Where the value of `row` is: the stored value at the result when it is >= 0, else the
    // incoming value at ~result (only while a list is applied).
    int slotOf(int row) const { return m_applying ? m_slots.at(row) : row; }

    // Storage hooks; `incoming` indexes refer to the list being applied.
    // True when the incoming value differs from the stored one it replaces.
    virtual bool incomingDiffers(int stored, int incoming) const = 0;
    // The incoming list becomes the storage.
    virtual void adoptIncoming() = 0;

private:
    void applySteps(const QList<QString> &newKeys, QHash<QString, int> rows, const QList<int> &oldOf,
                    const QList<int> &newOf, const QList<int> &movers);
    void applyLayout(const QList<QString> &newKeys, QHash<QString, int> rows, const QList<int> &newOf);
    // New rows whose kept value changed (in row order); before the storage is replaced.
    QList<int> changedRows(const QList<int> &oldOf) const;
    void announceChanged(const QList<int> &rows);

    QList<QString> m_keys;
    QHash<QString, int> m_rows; // settled rows; stale while applying
    QList<int> m_slots;
    bool m_applying = false;
};
