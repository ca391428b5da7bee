#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

class PendingRemoveButton;
class QListView;
class QWidget;
class SongQueueRowsModel;

// Keeps one PendingRemoveButton per row of the pending list, in row order, each over its
// row's remove spot. The buttons are children of `host`, not of the list: widgets inside a
// list view are missing from the accessibility tree.
class PendingRemoveButtons : public QObject
{
    Q_OBJECT

public:
    PendingRemoveButtons(QListView *list, SongQueueRowsModel *rows, QWidget *host);

    const QList<PendingRemoveButton *> &buttons() const { return m_buttons; }

Q_SIGNALS:
    void removeRequested(const QUuid &id);
    // Buttons were added or taken away (their place in the focus chain is the host's to set).
    void buttonsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void place();

    QPointer<QListView> m_list;
    QObject *m_watched = nullptr; // the list, compared by identity only
    QPointer<SongQueueRowsModel> m_rows;
    QPointer<QWidget> m_host;
    QList<PendingRemoveButton *> m_buttons;
};
