#pragma once

#include "bridge/records/ConversationPreview.h"

#include <QFrame>
#include <QPointer>

class ContactResolver;

// One conversation preview: its start as the backend wrote it, the message count, the
// text (five lines at most, selectable) and a chip per participant by resolved name.
class ConversationPreviewCard : public QFrame
{
    Q_OBJECT

public:
    ConversationPreviewCard(const ConversationPreview &preview, ContactResolver *contactResolver,
                            QWidget *parent = nullptr);

    const ConversationPreview &preview() const { return m_preview; }

    // "Conversation with <names>, <n> messages".
    static QString accessibilityLabel(const ConversationPreview &preview, ContactResolver *contactResolver);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ConversationPreview m_preview;
};
