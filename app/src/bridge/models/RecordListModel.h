#pragma once

#include "KeyedListModel.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <utility>

// A keyed list model over records of type R: the key function names each record's id, and
// the record itself is the RecordRole of its row. A screen feeds it from a published list
// with follow() and paints rows with a delegate that reads recordOf(index).
template <typename R>
class RecordListModel : public KeyedListModel
{
public:
    using KeyFunction = std::function<QString(const R &)>;
    using TextFunction = std::function<QString(const R &)>;

    explicit RecordListModel(KeyFunction key, QObject *parent = nullptr) : KeyedListModel(parent), m_key(std::move(key))
    { }

    // The text of Qt::DisplayRole (for accessibility and plain views); none when unset. A lambda
    // that concatenates must say `-> QString`, or it returns a builder of dead temporaries.
    void setDisplayText(TextFunction text) { m_text = std::move(text); }

    // Applies the list as the steps that turn the rows into it (see KeyedListModel). A list with
    // a repeated id is refused, logged, and false returned.
    bool setRecords(QList<R> records)
    {
        if (records.isSharedWith(m_records))
            return true;
        QList<QString> keys;
        keys.reserve(records.size());
        for (const R &record : std::as_const(records))
            keys.append(m_key(record));
        m_incoming = std::move(records);
        const bool applied = applyKeys(keys);
        m_incoming.clear();
        return applied;
    }

    // Replaces one row's record (same key), announcing that row alone when it changed.
    void setRecordAt(int row, R record)
    {
        Q_ASSERT(row >= 0 && row < m_records.size() && m_key(record) == keyAt(row));
        if (m_records[row] == record)
            return;
        m_records[row] = std::move(record);
        rowChanged(row);
    }

    const QList<R> &records() const { return m_records; }
    const R &at(int row) const { return m_records.at(row); }
    const R *find(const QString &key) const
    {
        const int row = rowOf(key);
        return row < 0 ? nullptr : &m_records.at(row);
    }

    // The record behind an index of a RecordListModel<R>, or null (for delegates: no copy).
    static const R *recordOf(const QModelIndex &index)
    {
        const auto *model = dynamic_cast<const RecordListModel<R> *>(index.model());
        return model && index.isValid() ? &model->m_records.at(index.row()) : nullptr;
    }

    // Keeps the rows equal to `source`'s published list: applied now and on every change signal.
    template <typename Source>
    void follow(Source *source, void (Source::*changed)(), const QList<R> &(Source::*list)() const)
    {
        setRecords((source->*list)());
        QObject::connect(source, changed, this, [this, source, list] { setRecords((source->*list)()); });
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const R &record = m_records.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return m_text ? QVariant(m_text(record)) : QVariant();
        case KeyRole:
            return keyAt(index.row());
        case RecordRole:
            return QVariant::fromValue(record);
        default:
            return {};
        }
    }

protected:
    void removeStored(int first, int count) override { m_records.remove(first, count); }
    void moveStored(int from, int to) override { m_records.move(from, to); }
    void insertStored(int row, int incomingFirst, int count) override
    {
        m_records.insert(row, count, R());
        for (int i = 0; i < count; ++i)
            m_records[row + i] = m_incoming.at(incomingFirst + i);
    }
    bool updateStored(int row, int incoming) override
    {
        if (m_records.at(row) == m_incoming.at(incoming))
            return false;
        m_records[row] = m_incoming.at(incoming);
        return true;
    }
    void permuteStored(const QList<int> &order) override
    {
        QList<R> permuted;
        permuted.reserve(order.size());
        for (const int row : order)
            permuted.append(std::move(m_records[row]));
        m_records = std::move(permuted);
    }
    void replaceStored() override { m_records = m_incoming; }

private:
    KeyFunction m_key;
    TextFunction m_text;
    QList<R> m_records;
    QList<R> m_incoming; // the list being applied
};
