#pragma once

#include "bridge/records/AgentInfo.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

class BackendViewModel;
class ChatBubbleDelegate;
class ChatSessionCursor;
class ChatMessageListModel;

// The scrolling message area of the chat: the current session's bubbles, the placeholder
// and the live rows, scrolled to the newest message when one is added and to the thinking
// row when a reply starts to be awaited. The row scrolled to stays at the bottom edge while the
// rows are laid out again (a long session is measured again once the scroll bar takes its
// width), until the user scrolls. A session is shown from its newest message. Pressing on a
// bubble makes its text selectable at once: the press and the drag that follows select.
class ChatMessageArea : public QListView
{
    Q_OBJECT

public:
    ChatMessageArea(ChatSessionCursor *session, BackendViewModel *backend, const AgentInfo &agent,
                    QWidget *parent = nullptr);

    ChatMessageListModel *messageModel() const { return m_model; }

    void doItemsLayout() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void scrollToIdentity(const QString &identity);
    void keepTargetInView();
    void closeSelectable();
    void updateSpinner();
    void makeSelectable(const QModelIndex &index);
    // Hands a mouse event of the viewport on to the selectable text it started on.
    void forwardToSelectable(QMouseEvent *event);

    ChatMessageListModel *m_model;
    ChatBubbleDelegate *m_delegate;
    QTimer m_spinnerTimer;
    qreal m_spinnerAngle = 0;
    QPersistentModelIndex m_selectable;
    // The selectable text a press on the viewport opened, which takes the drag that follows.
    QPointer<QWidget> m_dragTarget;
    // The identity of the row kept at the bottom edge; empty once the user scrolls.
    QString m_scrollTarget;
    int m_streamingHeight = -1;
};
