/*
 * A list view that shows a ChatMessageListModel through a ChatBubbleDelegate, both of which the
 * view creates as its children. It holds one row, named by its identity in m_scrollTarget, at the
 * bottom edge. scrollToIdentity sets that row and schedules keepTargetInView, and doItemsLayout
 * applies the hold again after each relayout, until a scroll bar action clears it. A spinner timer
 * repaints the last row while the model reports a live kind. A left press on a message row opens a
 * persistent editor for it. The press, move and release events are then forwarded to that editor,
 * so the first drag already selects.
 */
#include "ChatMessageArea.h"

#include "chat/ChatBubbleDelegate.h"
#include "chat/core/ChatMessageListModel.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>

using namespace Qt::StringLiterals;

ChatMessageArea::ChatMessageArea(ChatSessionCursor *session, BackendViewModel *backend, const AgentInfo &agent,
                                 QWidget *parent)
    : QListView(parent),
      m_model(new ChatMessageListModel(session, backend, this)),
      m_delegate(new ChatBubbleDelegate(agent, this))
{
    setObjectName(u"chatMessages"_s);
    setAccessibleName(u"Messages"_s);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With Adjust the items are laid out again whenever the view is resized.
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setWordWrap(true);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    setItemDelegate(m_delegate);
    setModel(m_model);

    // The model asks for rows by identity. scrollToIdentity ignores any identity it does not hold.
    connect(m_model, &ChatMessageListModel::scrollRequested, this, &ChatMessageArea::scrollToIdentity);
    // The streaming row grows with its text: its height is measured again.
    // The streaming row grows with its text: the rows are laid out again only when its height
    // changed (a new line), otherwise the row is just repainted.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &first) {
        // Only the first row of the changed range is checked. Changes to rows of other kinds get
        // only the base view's handling.
        if (m_model->kindAt(first.row()) != ChatMessageListModel::Kind::streaming)
            return;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // The row is measured with the view's current item option. m_streamingHeight is -1 when
        // nothing has been measured, so the first update always emits. The relayout that
        // sizeHintChanged causes ends in doItemsLayout, which keeps the target in view.
        const int height = m_delegate->sizeHint(option, first).height();
        if (height != m_streamingHeight) {
            m_streamingHeight = height;
            Q_EMIT m_delegate->sizeHintChanged(first);
        }
    });
    // Scrolling by the user ends the hold on the row scrolled to.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_scrollTarget.clear(); });

    // The timer ticks every 80 ms and turns the spinner 30 degrees each time, so a full turn takes
    // 12 ticks, about 0.96 s.
    m_spinnerTimer.setInterval(80);
    connect(&m_spinnerTimer, &QTimer::timeout, this, [this] {
        m_spinnerAngle = std::fmod(m_spinnerAngle + 30, 360);
        m_delegate->setSpinnerAngle(m_spinnerAngle);
        // Repaints only the last row's rectangle, and nothing when the model is empty.
        const int row = m_model->rowCount() - 1;
        if (row >= 0)
            viewport()->update(visualRect(m_model->index(row)));
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ChatMessageArea::updateSpinner);
    // Once rows are removed, the measured streaming height no longer applies, so the next
    // streaming update measures it again and emits.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { m_streamingHeight = -1; });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ChatMessageArea::updateSpinner);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ChatMessageArea::updateSpinner);
    // Runs before the reset, while the persistent index still refers to the old row, so that its
    // editor can still be closed. The delegate's cached heights are dropped as well.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        closeSelectable();
        m_delegate->clearHeights();
    });
    updateSpinner();

    // A session opens at its newest message, held at the bottom edge until the user scrolls.
    const int last = m_model->rowCount() - 1;
    if (last >= 0)
        scrollToIdentity(m_model->index(last).data(ChatMessageListModel::IdentityRole).toString());
}

void ChatMessageArea::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // The delegate gets the viewport's new size after the base class has handled the resize.
    m_delegate->setAvailableSize(viewport()->size());
}

void ChatMessageArea::mousePressEvent(QMouseEvent *event)
{
    // The text becomes selectable on the press itself, so that the first drag already selects.
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only left presses on message rows are handled here. All other presses go to QListView.
    if (event->button() == Qt::LeftButton && index.isValid()
        && m_model->kindAt(index.row()) == ChatMessageListModel::Kind::message) {
        // After makeSelectable the row's editor exists. The press is forwarded only if it landed
        // inside that editor's geometry.
        makeSelectable(index);
        QWidget *text = indexWidget(index);
        if (text && text->geometry().contains(event->position().toPoint())) {
            m_dragTarget = text;
            text->setFocus(Qt::MouseFocusReason);
            // Focus is given before forwarding. From here on, moves and the release reach the
            // editor through m_dragTarget.
            forwardToSelectable(event);
            return;
        }
    }
    QListView::mousePressEvent(event);
}

void ChatMessageArea::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragTarget) {
        forwardToSelectable(event);
        return;
    }
    QListView::mouseMoveEvent(event);
}

void ChatMessageArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragTarget) {
        forwardToSelectable(event);
        // The drag target is kept until no left button remains held.
        if (!(event->buttons() & Qt::LeftButton))
            m_dragTarget.clear();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void ChatMessageArea::forwardToSelectable(QMouseEvent *event)
{
    // The editor's position is in viewport coordinates, as is the event's position. For example, a
    // press at (120, 340) on an editor at (40, 300) reaches the editor at (80, 40).
    const QPointF local = event->position() - QPointF(m_dragTarget->pos());
    QMouseEvent forwarded(event->type(), local, event->scenePosition(), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers(), event->pointingDevice());
    // sendEvent delivers the event synchronously, so the forwarded event can live on the stack.
    QCoreApplication::sendEvent(m_dragTarget, &forwarded);
    event->accept();
}

void ChatMessageArea::scrollToIdentity(const QString &identity)
{
    // An unknown identity leaves any current target as it is.
    if (m_model->rowOf(identity) < 0)
        return;
    m_scrollTarget = identity;
    // After the view has laid out the rows just added; again whenever they are laid out anew.
    QTimer::singleShot(0, this, &ChatMessageArea::keepTargetInView);
}

void ChatMessageArea::keepTargetInView()
{
    if (m_scrollTarget.isEmpty())
        return;
    const int row = m_model->rowOf(m_scrollTarget);
    // The target row is gone from the model, so the hold ends.
    if (row < 0) {
        m_scrollTarget.clear();
        return;
    }
    scrollTo(m_model->index(row), QAbstractItemView::PositionAtBottom);
}

void ChatMessageArea::doItemsLayout()
{
    // Row positions are valid only after the base layout, so the hold is applied after it.
    QListView::doItemsLayout();
    keepTargetInView();
}

void ChatMessageArea::updateSpinner()
{
    // Runs after every insert, removal and reset, so the timer runs only while the model reports a
    // live kind.
    if (m_model->liveKind())
        m_spinnerTimer.start();
    else
        m_spinnerTimer.stop();
}

void ChatMessageArea::makeSelectable(const QModelIndex &index)
{
    // Pressing the same row again keeps its open editor, and with it the current selection.
    if (m_model->kindAt(index.row()) != ChatMessageListModel::Kind::message || index == m_selectable)
        return;
    // At most one row has an editor open at a time.
    closeSelectable();
    m_selectable = index;
    m_delegate->setSelectableIdentity(index.data(ChatMessageListModel::IdentityRole).toString());
    openPersistentEditor(index);
}

void ChatMessageArea::closeSelectable()
{
    // A persistent index becomes invalid when its row is removed. In that case closing the editor
    // is skipped, but the delegate is still told about the empty identity.
    if (m_selectable.isValid())
        closePersistentEditor(m_selectable);
    m_selectable = QPersistentModelIndex();
    m_delegate->setSelectableIdentity(QString());
}
