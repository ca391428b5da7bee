#pragma once

#include "bridge/records/AgentInfo.h"
#include "chat/ChatTextLayout.h"

#include <QDateTime>
#include <QHash>
#include <QStyledItemDelegate>
#include <memory>

// Paints the rows of the chat's message area: message bubbles with their time, the
// placeholder of an empty session, and the thinking and streaming rows with a spinner.
// A message's text becomes selectable in an editor laid over its bubble, which shows the text
// laid out exactly as painted while the bubble leaves its own text unpainted.
class ChatBubbleDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int rowGap = 12; // between rows
    static constexpr int edgePadding = 16; // around the whole list
    static constexpr int minimumSpacer = 60; // a bubble never comes closer to the opposite edge
    static constexpr int bubblePadding = 10;
    static constexpr int messageAvatarSize = 28;
    static constexpr int streamingAvatarSize = 28;
    static constexpr int thinkingAvatarSize = 20;

    explicit ChatBubbleDelegate(AgentInfo agent, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override { }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // The spinners' turn, in degrees; the view advances it while a live row shows.
    void setSpinnerAngle(qreal angle) { m_spinnerAngle = angle; }
    // Forgets the measured heights and laid out texts (the rows were replaced).
    void clearHeights()
    {
        m_heights.clear();
        m_texts.clear();
    }
    // The visible area's size: rows are as wide as it, the placeholder as high.
    void setAvailableSize(const QSize &size)
    {
        m_rowWidth = size.width();
        m_availableHeight = size.height();
    }
    // The message (by identity) whose text its selectable editor shows; empty for none.
    void setSelectableIdentity(const QString &identity) { m_selectableIdentity = identity; }

    // The time of day under a bubble, in the locale's short time format.
    static QString timeText(const QDateTime &timestamp);

private:
    struct BubbleGeometry
    {
        QRect bubble;
        QRect text;
        QRect time;
        QRect avatar;
        int wrapWidth = 0; // the width the text is laid out in
        int height = 0;
    };
    BubbleGeometry messageGeometry(const QRect &row, const QModelIndex &index) const;
    BubbleGeometry streamingGeometry(const QRect &row, const QString &text) const;
    BubbleGeometry measureStreaming(const QRect &row, const QString &text) const;
    int placeholderContentHeight(int width) const;
    // The message's text laid out at `width`, kept for the messages measured or shown lately.
    const ChatTextLayout &messageText(const QModelIndex &index, int width) const;

    void paintMessage(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintStreaming(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintThinking(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintPlaceholder(QPainter *painter, const QStyleOptionViewItem &option) const;
    void paintSpinner(QPainter *painter, const QRectF &target, const QColor &color) const;

    AgentInfo m_agent;
    qreal m_spinnerAngle = 0;
    int m_availableHeight = 0;
    int m_rowWidth = 0;
    QString m_selectableIdentity;
    // Heights of message rows by row, for rows m_heightsWidth wide.
    mutable QList<int> m_heights;
    mutable int m_heightsWidth = -1;
    // The streaming row's last measure (the text only grows, so its length tells it apart).
    struct StreamingMeasure
    {
        qsizetype textSize = -1;
        int width = -1;
        BubbleGeometry geometry;
    };
    mutable StreamingMeasure m_streamingCache;
    mutable ChatTextLayout m_streamingText;
    // Laid out message texts by identity, with the turn each was last used in.
    struct CachedText
    {
        std::shared_ptr<ChatTextLayout> layout;
        quint64 used = 0;
    };
    mutable QHash<QString, CachedText> m_texts;
    mutable quint64 m_textUse = 0;
    static constexpr qsizetype cachedTexts = 256;
};
