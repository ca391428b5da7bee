#pragma once

#include "bridge/records/AgentInfo.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QTimer>

class BackendViewModel;
class ChatBubbleDelegate;
class ChatConversationStore;
class ChatMessageListModel;

// The scrolling message area of the chat: the current session's bubbles, the placeholder
// and the live rows, scrolled to the newest message when one is added and to the thinking
// row when a reply starts to be awaited. The row scrolled to stays at the bottom edge while the
// rows are laid out again (a long session is measured again once the scroll bar takes its
// width), until the user scrolls. Clicking a bubble makes its text selectable.
class ChatMessageArea : public QListView
{
    Q_OBJECT

public:
    ChatMessageArea(ChatConversationStore *store, BackendViewModel *backend, const AgentInfo &agent,
                    QWidget *parent = nullptr);

    ChatMessageListModel *messageModel() const { return m_model; }

    void doItemsLayout() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scrollToIdentity(const QString &identity);
    void keepTargetInView();
    void closeSelectable();
    void updateSpinner();
    void makeSelectable(const QModelIndex &index);

    ChatMessageListModel *m_model;
    ChatBubbleDelegate *m_delegate;
    QTimer m_spinnerTimer;
    qreal m_spinnerAngle = 0;
    QPersistentModelIndex m_selectable;
    // The identity of the row kept at the bottom edge; empty once the user scrolls.
    QString m_scrollTarget;
    int m_streamingHeight = -1;
};
