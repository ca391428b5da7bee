#pragma once

#include "bridge/records/ConversationPreview.h"

#include <QFrame>
#include <QPointer>

class ContactResolver;
class QTextEdit;

// One conversation preview: its start as the backend wrote it, the message count, the
// text (five lines at most, selectable, long words broken rather than widening the card)
// and a chip per participant by resolved name.
class ConversationPreviewCard : public QFrame
{
    Q_OBJECT

public:
    ConversationPreviewCard(const ConversationPreview &preview, ContactResolver *contactResolver,
                            QWidget *parent = nullptr);

    const ConversationPreview &preview() const { return m_preview; }
    // The preview text as shown.
    QString text() const;

    // "Conversation with <names>, <n> messages".
    static QString accessibilityLabel(const ConversationPreview &preview, ContactResolver *contactResolver);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitText();

    ConversationPreview m_preview;
    QTextEdit *m_text;
};
