#include "KeyedListModel.h"

#include "bridge/AppLog.h"

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Marks the elements of a longest increasing subsequence of `values` (distinct numbers).
std::vector<bool> longestIncreasing(const QList<int> &values)
{
    QList<int> tails; // index into values of the smallest tail of each length
    std::vector<int> previous(size_t(values.size()), -1);
    for (int i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.cbegin(), tails.cend(), values[i],
                                         [&values](int index, int value) { return values[index] < value; });
        const int length = int(at - tails.cbegin());
        if (length > 0)
            previous[size_t(i)] = tails[length - 1];
        if (length == tails.size())
            tails.append(i);
        else
            tails[length] = i;
    }
    std::vector<bool> marked(size_t(values.size()), false);
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous[size_t(i)])
        marked[size_t(i)] = true;
    return marked;
}

// The number of runs of elements for which `outside` holds.
template <typename Outside>
int runs(qsizetype count, Outside outside)
{
    int found = 0;
    for (qsizetype i = 0; i < count; ++i)
        if (outside(i) && (i == 0 || !outside(i - 1)))
            ++found;
    return found;
}

} // namespace

KeyedListModel::KeyedListModel(QObject *parent) : QAbstractListModel(parent)
{ }

int KeyedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

QHash<int, QByteArray> KeyedListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KeyRole, "key");
    names.insert(RecordRole, "record");
    return names;
}

int KeyedListModel::rowOf(const QString &key) const
{
    if (m_applying)
        return int(m_keys.indexOf(key));
    return m_rows.value(key, -1);
}

QModelIndex KeyedListModel::indexOf(const QString &key) const
{
    const int row = rowOf(key);
    return row < 0 ? QModelIndex() : index(row);
}

void KeyedListModel::rowChanged(int row)
{
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed);
}

bool KeyedListModel::applyKeys(const QList<QString> &newKeys)
{
    Q_ASSERT(!m_applying);
    const qsizetype oldCount = m_keys.size();
    const qsizetype newCount = newKeys.size();
    if (newKeys == m_keys) { // the same rows: at most their values changed
        QList<int> same(newCount);
        std::iota(same.begin(), same.end(), 0);
        const QList<int> changed = changedRows(same);
        adoptIncoming();
        announceChanged(changed);
        return true;
    }

    QHash<QString, int> incoming;
    incoming.reserve(newCount);
    QList<int> oldOf(newCount, -1); // new row -> row before, -1 for a new key
    QList<int> newOf(oldCount, -1); // row before -> new row, -1 for a key that goes
    for (int i = 0; i < newCount; ++i) {
        const qsizetype before = incoming.size();
        incoming.insert(newKeys[i], i);
        if (incoming.size() == before) {
            AppLog::error(u"List refused: the id \""_s + newKeys[i] + u"\" appears more than once"_s);
            return false;
        }
        const int old = m_rows.value(newKeys[i], -1);
        oldOf[i] = old;
        if (old >= 0)
            newOf[old] = i;
    }

    // The kept rows' new places in their old order; those outside a longest run in order move.
    QList<int> places;
    places.reserve(std::min(oldCount, newCount));
    bool ordered = true;
    for (const int place : std::as_const(newOf)) {
        if (place < 0)
            continue;
        ordered = ordered && (places.isEmpty() || places.last() < place);
        places.append(place);
    }
    QList<int> movers; // new places of the rows that move, ascending
    if (!ordered) {
        const std::vector<bool> stays = longestIncreasing(places);
        for (int i = 0; i < places.size(); ++i)
            if (!stays[size_t(i)])
                movers.append(places[i]);
        std::sort(movers.begin(), movers.end());
    }
    const int steps = runs(oldCount, [&newOf](qsizetype i) { return newOf[i] < 0; })
        + runs(newCount, [&oldOf](qsizetype i) { return oldOf[i] < 0; }) + int(movers.size());
    if (steps > maxSteps)
        applyLayout(newKeys, std::move(incoming), newOf);
    else
        applySteps(newKeys, std::move(incoming), oldOf, newOf, movers);
    return true;
}

void KeyedListModel::applySteps(const QList<QString> &newKeys, QHash<QString, int> rows, const QList<int> &oldOf,
                                const QList<int> &newOf, const QList<int> &movers)
{
    m_slots.resize(m_keys.size());
    std::iota(m_slots.begin(), m_slots.end(), 0);
    m_applying = true;

    // Rows whose key is gone, one removal per run, from the end.
    int end = int(m_keys.size());
    while (end > 0) {
        if (newOf[end - 1] >= 0) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && newOf[first - 1] < 0)
            --first;
        beginRemoveRows(QModelIndex(), first, end - 1);
        m_slots.remove(first, end - first);
        m_keys.remove(first, end - first);
        endRemoveRows();
        end = first;
    }

    // Each moving row goes right after the kept row before it in the new order, in the order of
    // their new places; the rows placed so far then always stand in their new order.
    if (!movers.isEmpty()) {
        QList<int> places; // new place of each current row
        places.reserve(m_slots.size());
        for (const int slot : std::as_const(m_slots))
            places.append(newOf[slot]);
        QList<int> previousKept(newKeys.size(), -1); // new place -> new place of the kept row before it
        for (int i = 0, last = -1; i < newKeys.size(); ++i) {
            previousKept[i] = last;
            if (oldOf[i] >= 0)
                last = i;
        }
        for (const int place : movers) {
            const int from = int(places.indexOf(place));
            const int before = previousKept[place] < 0 ? 0 : int(places.indexOf(previousKept[place])) + 1;
            if (from == before || from == before - 1)
                continue;
            const int to = from < before ? before - 1 : before;
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), before);
            m_slots.move(from, to);
            m_keys.move(from, to);
            places.move(from, to);
            endMoveRows();
        }
    }

    // New keys, one insertion per run; the rows before each run are already the new ones.
    int i = 0;
    while (i < newKeys.size()) {
        if (oldOf[i] >= 0) {
            ++i;
            continue;
        }
        int last = i + 1;
        while (last < newKeys.size() && oldOf[last] < 0)
            ++last;
        beginInsertRows(QModelIndex(), i, last - 1);
        m_slots.insert(i, last - i, 0);
        m_keys.insert(i, last - i, QString());
        for (int row = i; row < last; ++row) {
            m_slots[row] = ~row;
            m_keys[row] = newKeys[row];
        }
        endInsertRows();
        i = last;
    }

    const QList<int> changed = changedRows(oldOf);
    adoptIncoming();
    m_keys = newKeys; // shares the caller's list; equal to what the steps built
    m_rows = std::move(rows);
    m_slots.clear();
    m_applying = false;
    announceChanged(changed);
}

void KeyedListModel::applyLayout(const QList<QString> &newKeys, QHash<QString, int> rows, const QList<int> &newOf)
{
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        const int row = index.isValid() ? newOf[index.row()] : -1;
        after.append(row < 0 ? QModelIndex() : createIndex(row, index.column()));
    }
    QList<int> oldOf(newKeys.size(), -1);
    for (int row = 0; row < newOf.size(); ++row)
        if (newOf[row] >= 0)
            oldOf[newOf[row]] = row;
    const QList<int> changed = changedRows(oldOf);
    adoptIncoming();
    m_keys = newKeys;
    m_rows = std::move(rows);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
    announceChanged(changed);
}

QList<int> KeyedListModel::changedRows(const QList<int> &oldOf) const
{
    QList<int> changed;
    for (int row = 0; row < oldOf.size(); ++row)
        if (oldOf[row] >= 0 && incomingDiffers(oldOf[row], row))
            changed.append(row);
    return changed;
}

// One announcement per run of changed rows.
void KeyedListModel::announceChanged(const QList<int> &rows)
{
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        Q_EMIT dataChanged(index(rows[i]), index(rows[last]));
        i = last + 1;
    }
}
