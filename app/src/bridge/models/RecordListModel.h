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
    // The text of Qt::AccessibleTextRole (what a screen reader reads for a row); the display text
    // when unset.
    void setAccessibleText(TextFunction text) { m_accessibleText = std::move(text); }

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
        Q_ASSERT(!isApplying() && row >= 0 && row < m_records.size() && m_key(record) == keyAt(row));
        if (m_records[row] == record)
            return;
        m_records[row] = std::move(record);
        rowChanged(row);
    }

    // The records of the rows (inside the signals of an apply: the list before it).
    const QList<R> &records() const { return m_records; }
    // The record of a row, also inside the signals of an apply.
    const R &at(int row) const
    {
        const int slot = slotOf(row);
        return slot >= 0 ? m_records.at(slot) : m_incoming.at(~slot);
    }
    const R *find(const QString &key) const
    {
        const int row = rowOf(key);
        return row < 0 ? nullptr : &at(row);
    }

    // The record behind an index of a RecordListModel<R>, or null (for delegates: no copy).
    static const R *recordOf(const QModelIndex &index)
    {
        const auto *model = dynamic_cast<const RecordListModel<R> *>(index.model());
        return model && index.isValid() ? &model->at(index.row()) : nullptr;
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
        const R &record = at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return m_text ? QVariant(m_text(record)) : QVariant();
        case Qt::AccessibleTextRole:
            return m_accessibleText ? QVariant(m_accessibleText(record)) : QVariant();
        case KeyRole:
            return keyAt(index.row());
        case RecordRole:
            return QVariant::fromValue(record);
        default:
            return {};
        }
    }

protected:
    bool incomingDiffers(int stored, int incoming) const override
    {
        return !(m_records.at(stored) == m_incoming.at(incoming));
    }
    void adoptIncoming() override { m_records = m_incoming; }

private:
    KeyFunction m_key;
    TextFunction m_text;
    TextFunction m_accessibleText;
    QList<R> m_records;
    QList<R> m_incoming; // the list being applied
};
