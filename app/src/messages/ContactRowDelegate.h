#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class ContactResolver;

// Paints one message contact: the resolved name over "<n> conversations". Rows have one
// height, so a list of thousands lays out at once.
class ContactRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ContactRowDelegate(ContactResolver *resolver, QObject *parent = nullptr);

    // The name shown for a contact's backend name.
    QString shownName(const QString &name) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPointer<ContactResolver> m_resolver;
};
