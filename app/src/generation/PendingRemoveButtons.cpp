#include "PendingRemoveButtons.h"

#include "PendingRemoveButton.h"
#include "SongPendingRow.h"
#include "generation/core/SongQueueRowsModel.h"

#include <QEvent>
#include <QHash>
#include <QListView>
#include <QScrollBar>
#include <QTimer>

using namespace Qt::StringLiterals;

PendingRemoveButtons::PendingRemoveButtons(QListView *list, SongQueueRowsModel *rows, QWidget *host)
    : QObject(host), m_list(list), m_rows(rows), m_host(host)
{
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, this, &PendingRemoveButtons::sync);
    connect(rows, &QAbstractItemModel::rowsMoved, this, &PendingRemoveButtons::sync);
    connect(rows, &QAbstractItemModel::modelReset, this, &PendingRemoveButtons::sync);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &PendingRemoveButtons::sync);
    // The list's identity, kept as a plain QObject: its events still arrive while it is being
    // destroyed, when it is no longer a QListView (nor reachable through m_list safely).
    m_watched = list;
    list->installEventFilter(this);
    // Rows move when the list scrolls, and narrow when its scroll bar shows (the viewport
    // shrinks after the range changes, the list itself keeps its size): placed again after each.
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, &PendingRemoveButtons::place);
    connect(list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &PendingRemoveButtons::place,
            Qt::QueuedConnection);
    connect(list->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &PendingRemoveButtons::place,
            Qt::QueuedConnection);
    connect(list, &QObject::destroyed, this, [this, list] {
        list->removeEventFilter(this);
        m_watched = nullptr;
    });
    sync();
}

void PendingRemoveButtons::sync()
{
    if (!m_rows || !m_host)
        return;
    const int count = m_rows->rowCount();
    const bool changed = count != m_buttons.size();
    while (m_buttons.size() < count) {
        auto *button = new PendingRemoveButton(m_host);
        connect(button, &PendingRemoveButton::clicked, this, [this, button] {
            if (!button->jobId().isNull())
                Q_EMIT removeRequested(button->jobId());
        });
        button->show();
        m_buttons.append(button);
    }
    while (m_buttons.size() > count) {
        PendingRemoveButton *last = m_buttons.takeLast();
        // The focus stays on the list's remove buttons when the last one goes.
        if (last->hasFocus() && !m_buttons.isEmpty())
            m_buttons.last()->setFocus(Qt::TabFocusReason);
        delete last;
    }
    QHash<QString, int> sharing;
    for (int row = 0; row < count; ++row) {
        if (const SongGenerationJob *job = m_rows->jobAt(row))
            ++sharing[job->strategyLabel];
    }
    for (int row = 0; row < count; ++row) {
        const SongGenerationJob *job = m_rows->jobAt(row);
        m_buttons[row]->setJobId(job ? job->id : QUuid());
        // Says which song it takes out, as the row shows it; rows of one setup are told apart
        // by their place in the list.
        QString name = job && !job->strategyLabel.isEmpty() ? u"Remove %1 from queue"_s.arg(job->strategyLabel)
                                                            : u"Remove from queue"_s;
        if (job && sharing.value(job->strategyLabel) > 1)
            name += u", song %1 of %2"_s.arg(row + 1).arg(count);
        m_buttons[row]->setAccessibleName(name);
    }
    place();
    // The list lays out its rows later; place the buttons again once it has.
    QTimer::singleShot(0, this, &PendingRemoveButtons::place);
    if (changed)
        Q_EMIT buttonsChanged();
}

void PendingRemoveButtons::place()
{
    if (!m_list || !m_host)
        return;
    // Where the row paints its button: inside the viewport, though the row's own rectangle may
    // still be as wide as before the pane's scroll bar showed.
    for (int row = 0; row < m_buttons.size(); ++row) {
        const QRect rect = m_list->visualRect(m_list->model()->index(row, 0));
        const QRect spot = SongPendingRow::removeButtonRect(SongPendingRow::shownRow(rect, m_list->viewport()));
        m_buttons[row]->setGeometry(QRect(m_list->viewport()->mapTo(m_host, spot.topLeft()), spot.size()));
        m_buttons[row]->raise();
    }
}

bool PendingRemoveButtons::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == m_watched)
        place();
    return QObject::eventFilter(watched, event);
}
