#include "KeyedListModel.h"

#include "bridge/AppLog.h"

#include <algorithm>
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
    QHash<QString, int> incoming;
    incoming.reserve(newKeys.size());
    for (int i = 0; i < newKeys.size(); ++i) {
        const qsizetype before = incoming.size();
        incoming.insert(newKeys[i], i);
        if (incoming.size() == before) {
            AppLog::error(u"List refused: the id \""_s + newKeys[i] + u"\" appears more than once"_s);
            return false;
        }
    }

    const QHash<QString, int> oldRows = m_rows;
    if (newKeys != m_keys) {
        int steps = 0;
        for (int i = 0; i < m_keys.size(); ++i)
            if (!incoming.contains(m_keys[i]) && (i == 0 || incoming.contains(m_keys[i - 1])))
                ++steps;
        for (int i = 0; i < newKeys.size(); ++i)
            if (!oldRows.contains(newKeys[i]) && (i == 0 || oldRows.contains(newKeys[i - 1])))
                ++steps;
        if (steps > maxSteps) {
            beginResetModel();
            replaceStored();
            m_keys = newKeys;
            m_rows = incoming;
            endResetModel();
            return true;
        }
        removeAbsent(incoming);
        reorder(newKeys, oldRows);
        insertNew(newKeys, oldRows);
        m_keys = newKeys; // shares the caller's list; equal to what the steps built
        m_rows = incoming;
    }
    updateKept(newKeys, oldRows);
    return true;
}

// Rows whose key is gone, one removal per run, from the end.
void KeyedListModel::removeAbsent(const QHash<QString, int> &incoming)
{
    int end = int(m_keys.size());
    while (end > 0) {
        if (incoming.contains(m_keys[end - 1])) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && !incoming.contains(m_keys[first - 1]))
            --first;
        beginRemoveRows(QModelIndex(), first, end - 1);
        removeStored(first, end - first);
        m_keys.remove(first, end - first);
        endRemoveRows();
        end = first;
    }
}

// Puts the kept rows in their new order: the rows outside a longest run already in order move.
void KeyedListModel::reorder(const QList<QString> &newKeys, const QHash<QString, int> &oldRows)
{
    QList<QString> target; // the kept keys in their new order
    target.reserve(m_keys.size());
    QHash<QString, int> rank;
    rank.reserve(m_keys.size());
    for (const QString &key : newKeys) {
        if (oldRows.contains(key)) {
            rank.insert(key, int(target.size()));
            target.append(key);
        }
    }
    QList<int> ranks;
    ranks.reserve(m_keys.size());
    for (const QString &key : std::as_const(m_keys))
        ranks.append(rank.value(key));
    const std::vector<bool> stays = longestIncreasing(ranks);
    QList<int> movers; // ranks of the rows that move, ascending
    for (int i = 0; i < ranks.size(); ++i)
        if (!stays[size_t(i)])
            movers.append(ranks[i]);
    if (movers.isEmpty())
        return;
    std::sort(movers.begin(), movers.end());
    if (movers.size() <= maxMoves)
        reorderByMoves(target, movers);
    else
        reorderByLayout(target);
}

// Each moving row goes right after its new predecessor, in the order of their new places; the
// rows placed so far then always stand in their new order.
void KeyedListModel::reorderByMoves(const QList<QString> &target, const QList<int> &movers)
{
    for (const int rank : movers) {
        const int from = int(m_keys.indexOf(target[rank]));
        const int before = rank == 0 ? 0 : int(m_keys.indexOf(target[rank - 1])) + 1;
        if (from == before)
            continue;
        const int to = from < before ? before - 1 : before;
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), before);
        moveStored(from, to);
        m_keys.move(from, to);
        endMoveRows();
    }
}

void KeyedListModel::reorderByLayout(const QList<QString> &target)
{
    QHash<QString, int> current;
    current.reserve(m_keys.size());
    for (int i = 0; i < m_keys.size(); ++i)
        current.insert(m_keys[i], i);
    QList<int> order; // new row -> current row
    QList<int> newRow(m_keys.size());
    order.reserve(target.size());
    for (int i = 0; i < target.size(); ++i) {
        const int row = current.value(target[i]);
        order.append(row);
        newRow[row] = i;
    }

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(index.isValid() ? createIndex(newRow[index.row()], index.column()) : QModelIndex());
    permuteStored(order);
    m_keys = target;
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// New keys, one insertion per run; the rows before each run are already the new ones.
void KeyedListModel::insertNew(const QList<QString> &newKeys, const QHash<QString, int> &oldRows)
{
    int i = 0;
    while (i < newKeys.size()) {
        if (oldRows.contains(newKeys[i])) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < newKeys.size() && !oldRows.contains(newKeys[end]))
            ++end;
        beginInsertRows(QModelIndex(), i, end - 1);
        insertStored(i, i, end - i);
        m_keys.insert(i, end - i, QString());
        for (int row = i; row < end; ++row)
            m_keys[row] = newKeys[row];
        endInsertRows();
        i = end;
    }
}

// Kept rows whose value changed, one announcement per run.
void KeyedListModel::updateKept(const QList<QString> &newKeys, const QHash<QString, int> &oldRows)
{
    int first = -1;
    for (int row = 0; row <= newKeys.size(); ++row) {
        const bool changed = row < newKeys.size() && oldRows.contains(newKeys[row]) && updateStored(row, row);
        if (changed && first < 0)
            first = row;
        if (!changed && first >= 0) {
            Q_EMIT dataChanged(index(first), index(row - 1));
            first = -1;
        }
    }
}
