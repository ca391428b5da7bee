/*
 * Lays out and paints each row of the chat list according to its kind: message, streaming,
 * thinking or placeholder. sizeHint and paint derive their rectangles from the same geometry
 * functions, so each row is painted in the space it was measured for. Three mutable caches keep
 * this cheap: message heights by row for one width, laid-out message texts by identity with a use
 * stamp, and the streaming row's last measure. The view feeds in its visible size, the spinner
 * angle and the selectable message through the setters.
 */
#include "ChatBubbleDelegate.h"

#include "chat/ChatAvatar.h"
#include "chat/ChatSelectableText.h"
#include "chat/core/ChatMessageListModel.h"
#include "ui/AppResources.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Vertical space between a bubble's bottom and its time line.
constexpr int timeGap = 4;
// Horizontal space after an avatar, also kept as a margin beside the widest bubble.
constexpr int avatarGap = 8;

// When the index belongs to the list model, the kind is asked for directly. For any other model,
// such as a proxy, the cast fails and the kind is read through KindRole instead.
ChatMessageListModel::Kind kindOf(const QModelIndex &index)
{
    if (const auto *model = qobject_cast<const ChatMessageListModel *>(index.model()))
        return model->kindAt(index.row());
    return index.data(ChatMessageListModel::KindRole).value<ChatMessageListModel::Kind>();
}

const QString placeholderTitle = u"Start writing with Tevrin"_s;
const QString placeholderMessage = u"Tell me about the song you want to write..."_s;

// The size of a fixed text wrapped at word boundaries at `width`.
QSize textSize(const QFont &font, const QString &text, int width)
{
    // The bounding height of 2^24 px leaves room for any text, so only the width limits the
    // result.
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 1 << 24), Qt::TextWordWrap, text).size();
}

QColor secondaryFill(const QPalette &palette, qreal opacity)
{
    return Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, palette), opacity);
}

// Fills an antialiased rounded rectangle of radius 12 with no outline, then restores the painter's
// pen and brush.
void fillBubble(QPainter *painter, const QRect &rect, const QColor &color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawRoundedRect(QRectF(rect), 12, 12);
    painter->restore();
}

} // namespace

// The streaming row's layout is built once in the body font and laid out again on each new
// measure.
ChatBubbleDelegate::ChatBubbleDelegate(AgentInfo agent, QObject *parent)
    : QStyledItemDelegate(parent), m_agent(std::move(agent)), m_streamingText(TextStyles::font(TextStyle::Body))
{ }

// Converts to local time before taking the time of day, so a UTC timestamp shows the user's clock.
QString ChatBubbleDelegate::timeText(const QDateTime &timestamp)
{
    return QLocale().toString(timestamp.toLocalTime().time(), QLocale::ShortFormat);
}

// Finds or creates the cached layout for the message's identity and stamps it with a new use
// number. It then lays out the current content at the given width on every call, so a width change
// is picked up even for a cached entry.
const ChatTextLayout &ChatBubbleDelegate::messageText(const QModelIndex &index, int width) const
{
    const QString identity = index.data(ChatMessageListModel::IdentityRole).toString();
    auto found = m_texts.find(identity);
    if (found == m_texts.end()) {
        // At 256 entries, nth_element finds the median use stamp and every entry used before it is
        // dropped. For example, stamps 1 to 256 put the value 129 at middle index 128, so stamps 1
        // to 128 go and 128 entries stay.
        if (m_texts.size() >= cachedTexts) {
            // The half used longest ago goes.
            QList<quint64> uses;
            uses.reserve(m_texts.size());
            for (const CachedText &text : std::as_const(m_texts))
                uses.append(text.used);
            const auto middle = uses.begin() + uses.size() / 2;
            std::nth_element(uses.begin(), middle, uses.end());
            const quint64 oldest = *middle;
            m_texts.removeIf([&](QHash<QString, CachedText>::iterator entry) { return entry->used < oldest; });
        }
        // The new entry starts at stamp 0 and gets a real stamp on the next line.
        found = m_texts.insert(identity, {std::make_shared<ChatTextLayout>(TextStyles::font(TextStyle::Body)), 0});
    }
    found->used = ++m_textUse;
    found->layout->layout(index.data(ChatMessageListModel::ContentRole).toString(), width);
    return *found->layout;
}

// Places a finished message in a row: agent bubbles sit right of the avatar, and user bubbles sit
// against the right edge. For a 400 px agent row, the inner width is 368 and the avatar width 36,
// so the widest bubble is max(40, 368 - 36 - 60 - 8) = 264 and the text wraps at 244. The floor of
// 40 keeps the wrap width at 20 or more in very narrow rows.
ChatBubbleDelegate::BubbleGeometry ChatBubbleDelegate::messageGeometry(const QRect &row, const QModelIndex &index) const
{
    const bool isUser = index.data(ChatMessageListModel::IsUserRole).toBool();
    // Half the row gap goes above the content and half below, so consecutive rows sit rowGap
    // apart.
    const QRect inner = row.adjusted(edgePadding, rowGap / 2, -edgePadding, -rowGap / 2);
    const int avatarWidth = isUser ? 0 : messageAvatarSize + avatarGap;
    const int maxBubble = std::max(40, inner.width() - avatarWidth - minimumSpacer - avatarGap);
    const int wrapWidth = maxBubble - 2 * bubblePadding;
    const QSize textBox = messageText(index, wrapWidth).size();
    const QSize bubbleSize(textBox.width() + 2 * bubblePadding, textBox.height() + 2 * bubblePadding);
    const QFontMetrics timeMetrics(TextStyles::font(TextStyle::Caption2));

    BubbleGeometry g;
    g.wrapWidth = wrapWidth;
    // QRect::right() is one less than left + width, hence the + 1 that puts the user bubble flush
    // with the inner edge.
    const int left = isUser ? inner.right() + 1 - bubbleSize.width() : inner.left() + avatarWidth;
    g.bubble = QRect(QPoint(left, inner.top()), bubbleSize);
    g.text = g.bubble.adjusted(bubblePadding, bubblePadding, -bubblePadding, -bubblePadding);
    const int timeWidth =
        timeMetrics.horizontalAdvance(timeText(index.data(ChatMessageListModel::TimestampRole).toDateTime())) + 2;
    // The time lines up with the bubble's right edge for the user and its left edge otherwise.
    g.time = QRect(isUser ? g.bubble.right() + 1 - timeWidth : g.bubble.left(), g.bubble.bottom() + 1 + timeGap,
                   timeWidth, timeMetrics.height());
    if (!isUser)
        g.avatar = QRect(inner.left(), inner.top(), messageAvatarSize, messageAvatarSize);
    // The row height adds the bubble, the gap, the time line and the full rowGap that the inner
    // rect split around the content.
    g.height = bubbleSize.height() + timeGap + timeMetrics.height() + rowGap;
    return g;
}

// Measures at the origin and stores that geometry. Later calls with the same text length and width
// return a copy moved to the row's top-left. After a fresh measure the method calls itself once,
// which then takes the cached branch, so both paths return translated rectangles.
ChatBubbleDelegate::BubbleGeometry ChatBubbleDelegate::streamingGeometry(const QRect &row, const QString &text) const
{
    // Measured once per text and width; painting reuses the measure of the layout.
    if (m_streamingCache.textSize == text.size() && m_streamingCache.width == row.width()) {
        BubbleGeometry g = m_streamingCache.geometry;
        g.avatar.translate(row.topLeft());
        g.bubble.translate(row.topLeft());
        g.text.translate(row.topLeft());
        g.time.translate(row.topLeft());
        return g;
    }
    const BubbleGeometry measured = measureStreaming(QRect(0, 0, row.width(), 0), text);
    m_streamingCache = {text.size(), row.width(), measured};
    return streamingGeometry(row, text);
}

// Lays out the growing reply in m_streamingText and sizes the bubble to hold it plus a status
// line. The status line is a 12 px spinner, a 4 px gap and "writing...". The bubble is at least as
// wide as that line, so a short reply still shows the whole status.
ChatBubbleDelegate::BubbleGeometry ChatBubbleDelegate::measureStreaming(const QRect &row, const QString &text) const
{
    const QRect inner = row.adjusted(edgePadding, rowGap / 2, -edgePadding, -rowGap / 2);
    const int avatarWidth = streamingAvatarSize + avatarGap;
    const int maxBubble = std::max(40, inner.width() - avatarWidth - minimumSpacer - avatarGap);
    const QSize textBox = m_streamingText.layout(text, maxBubble - 2 * bubblePadding);
    const QFontMetrics captionMetrics(TextStyles::font(TextStyle::Caption2));
    const int statusHeight = std::max(captionMetrics.height(), 12);
    const int statusWidth = 12 + 4 + captionMetrics.horizontalAdvance(u"writing..."_s);
    const int contentWidth = std::max(textBox.width(), statusWidth);
    BubbleGeometry g;
    g.avatar = QRect(inner.left(), inner.top(), streamingAvatarSize, streamingAvatarSize);
    g.bubble = QRect(inner.left() + avatarWidth, inner.top(), contentWidth + 2 * bubblePadding,
                     textBox.height() + 4 + statusHeight + 2 * bubblePadding);
    g.text = QRect(g.bubble.left() + bubblePadding, g.bubble.top() + bubblePadding, textBox.width(), textBox.height());
    g.time = QRect(g.text.left(), g.text.bottom() + 1 + 4, statusWidth, statusHeight);
    // The row is at least as tall as the avatar, so a one-line bubble does not cut it off.
    g.height = std::max(g.bubble.height(), streamingAvatarSize) + rowGap;
    return g;
}

// Mirrors paintPlaceholder's layout: a 40 px top margin, the 240 px glow band, 16 px, the title
// line, 16 px, the wrapped message and a 40 px bottom margin. The message width is clamped to
// 100..400 in both places, and the two must agree or the row is measured and painted differently.
int ChatBubbleDelegate::placeholderContentHeight(int width) const
{
    const QFontMetrics title(TextStyles::boldFont(TextStyle::Title2));
    const QSize text = textSize(TextStyles::font(TextStyle::Callout), placeholderMessage,
                                std::min(400, std::max(100, width - 2 * edgePadding)));
    return 40 + 240 + 16 + title.height() + 16 + text.height() + 40;
}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Prefers the width set by setAvailableSize, then the option's width, then 400 when neither is
    // known yet.
    const int width = m_rowWidth > 0 ? m_rowWidth : (option.rect.width() > 0 ? option.rect.width() : 400);
    const QRect row(0, 0, width, 0);
    switch (kindOf(index)) {
    case ChatMessageListModel::Kind::message: {
        // Shown messages never change and rows are only added after them: heights are kept by
        // row until the width changes or the rows are replaced.
        if (width != m_heightsWidth) {
            // A width change invalidates every stored height, because the text wraps differently.
            m_heights.clear();
            m_heightsWidth = width;
        }
        const int rowNumber = index.row();
        // A 0 entry marks a row not measured yet, such as a gap left when the list was resized for
        // a later row.
        if (rowNumber < m_heights.size() && m_heights.at(rowNumber) > 0)
            return QSize(width, m_heights.at(rowNumber));
        const int height = messageGeometry(row, index).height;
        if (rowNumber >= m_heights.size())
            m_heights.resize(rowNumber + 1, 0);
        m_heights[rowNumber] = height;
        return QSize(width, height);
    }
    case ChatMessageListModel::Kind::streaming:
        // The streaming height comes from the cached measure, which is recomputed only when the
        // text length or the width changes.
        return QSize(width, streamingGeometry(row, index.data(ChatMessageListModel::ContentRole).toString()).height);
    case ChatMessageListModel::Kind::thinking:
        return QSize(width, thinkingAvatarSize + rowGap);
    case ChatMessageListModel::Kind::placeholder:
        // The placeholder fills the visible height less one row gap, but never shrinks below its
        // content.
        return QSize(width, std::max(placeholderContentHeight(width), m_availableHeight - rowGap));
    }
    // Reached only for a kind not listed above, and the row then takes no height.
    return QSize(width, 0);
}

// Dispatches on the same kind as sizeHint, so each row is painted by the routine that sized it.
void ChatBubbleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (kindOf(index)) {
    case ChatMessageListModel::Kind::message:
        paintMessage(painter, option, index);
        return;
    case ChatMessageListModel::Kind::streaming:
        paintStreaming(painter, option, index);
        return;
    case ChatMessageListModel::Kind::thinking:
        paintThinking(painter, option, index);
        return;
    case ChatMessageListModel::Kind::placeholder:
        paintPlaceholder(painter, option);
        return;
    }
}

void ChatBubbleDelegate::paintMessage(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const bool isUser = index.data(ChatMessageListModel::IsUserRole).toBool();
    const BubbleGeometry g = messageGeometry(option.rect, index);
    const QPalette &palette = option.palette;
    if (!isUser)
        ChatAvatar::paint(painter, QRectF(g.avatar), m_agent);
    fillBubble(painter, g.bubble,
               isUser ? Color::withOpacity(Color::brandAccent(), 0.15) : secondaryFill(palette, 0.1));
    painter->save();
    painter->setPen(palette.color(QPalette::Text));
    // While its selectable editor is up, the editor shows the text, laid out the same way.
    if (m_selectableIdentity.isEmpty()
        || index.data(ChatMessageListModel::IdentityRole).toString() != m_selectableIdentity) {
        // Drawing is limited to the painter's clip, or to the row when there is no clip, and uses
        // the same cached layout that sizeHint measured.
        const QRectF clip = painter->hasClipping() ? painter->clipBoundingRect() : QRectF(option.rect);
        messageText(index, g.wrapWidth).draw(painter, g.text.topLeft(), clip);
    }
    painter->setFont(TextStyles::font(TextStyle::Caption2));
    painter->setPen(TextStyles::foreground(TextForeground::Tertiary, palette));
    painter->drawText(g.time, (isUser ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                      timeText(index.data(ChatMessageListModel::TimestampRole).toDateTime()));
    painter->restore();
}

void ChatBubbleDelegate::paintStreaming(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const QString text = index.data(ChatMessageListModel::ContentRole).toString();
    // streamingGeometry lays out m_streamingText again when the text changed, so it must run
    // before the draw below.
    const BubbleGeometry g = streamingGeometry(option.rect, text);
    const QPalette &palette = option.palette;
    ChatAvatar::paint(painter, QRectF(g.avatar), m_agent);
    fillBubble(painter, g.bubble, secondaryFill(palette, 0.08));
    painter->save();
    painter->setPen(palette.color(QPalette::Text));
    m_streamingText.draw(painter, g.text.topLeft(),
                         painter->hasClipping() ? painter->clipBoundingRect() : QRectF(option.rect));
    const QColor tertiary = TextStyles::foreground(TextForeground::Tertiary, palette);
    const int mid = g.time.center().y();
    // The 12 px spinner is centred on the status line, and the label starts 16 px in, past the
    // spinner and its 4 px gap.
    paintSpinner(painter, QRectF(g.time.left(), mid - 6, 12, 12), tertiary);
    painter->setFont(TextStyles::font(TextStyle::Caption2));
    painter->setPen(tertiary);
    painter->drawText(g.time.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, u"writing..."_s);
    painter->restore();
}

// Draws a one-line status row: the avatar, a 16 px spinner and the content text elided to the
// remaining width, all centred on the row's middle.
void ChatBubbleDelegate::paintThinking(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const QRect inner = option.rect.adjusted(edgePadding, rowGap / 2, -edgePadding, -rowGap / 2);
    const int mid = inner.center().y();
    ChatAvatar::paint(
        painter, QRectF(inner.left(), mid - thinkingAvatarSize / 2.0, thinkingAvatarSize, thinkingAvatarSize), m_agent);
    const QPalette &palette = option.palette;
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette);
    const int spinnerLeft = inner.left() + thinkingAvatarSize + avatarGap;
    paintSpinner(painter, QRectF(spinnerLeft, mid - 8, 16, 16), secondary);
    painter->save();
    painter->setFont(TextStyles::font(TextStyle::Caption));
    painter->setPen(secondary);
    // The 24 is the spinner's 16 px plus avatarGap, so the text ends near the inner right edge.
    const QRect textRect(spinnerLeft + 16 + avatarGap, inner.top(), inner.right() - spinnerLeft - 24, inner.height());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data(ChatMessageListModel::ContentRole).toString(),
                                                        Qt::ElideRight, textRect.width()));
    painter->restore();
}

void ChatBubbleDelegate::paintPlaceholder(QPainter *painter, const QStyleOptionViewItem &option) const
{
    const QRect rect = option.rect;
    const int contentHeight = placeholderContentHeight(rect.width());
    // Centres the block measured by placeholderContentHeight when the row is taller than it, then
    // steps y down through the same bands that method adds up.
    int y = rect.top() + std::max(0, (rect.height() - contentHeight) / 2) + 40;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The glow is centred in the 240 px band with radius 120, so it spans that band exactly.
    const QPointF centre(rect.center().x() + 0.5, y + 120);
    QRadialGradient glow(centre, 120);
    // The accent stays at 15 % from the centre out to radius 20, then fades to transparent at 120.
    // Gradient stops are ordered by position, so the order of these calls does not matter.
    glow.setColorAt(20.0 / 120.0, Color::withOpacity(Color::brandAccent(), 0.15));
    glow.setColorAt(0, Color::withOpacity(Color::brandAccent(), 0.15));
    glow.setColorAt(1, Qt::transparent);
    painter->setPen(Qt::NoPen);
    painter->setBrush(glow);
    painter->drawEllipse(centre, 120, 120);

    // The artwork is scaled to fit 120 px and clipped to the ellipse of its own box. Without it, a
    // 60 px symbol is drawn instead.
    const QPixmap artwork = ChatAvatar::namedImage(u"ZidIrarad"_s);
    if (!artwork.isNull()) {
        const QSizeF size = QSizeF(artwork.size()).scaled(120, 120, Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(centre);
        QPainterPath circle;
        circle.addEllipse(target);
        painter->setClipPath(circle);
        painter->setOpacity(0.8);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(target, artwork, QRectF(artwork.rect()));
        // Clip and opacity are reset so the title and message below draw unclipped at full
        // strength.
        painter->setClipping(false);
        painter->setOpacity(1);
    } else {
        Icons::paint(painter, QRectF(centre.x() - 30, centre.y() - 30, 60, 60), u"music.mic"_s,
                     Color::withOpacity(Color::brandAccent(), 0.6));
    }
    // Moves past the glow band and the 16 px gap, matching placeholderContentHeight.
    y += 240 + 16;

    const QFont titleFont = TextStyles::boldFont(TextStyle::Title2);
    painter->setFont(titleFont);
    painter->setPen(Color::brandAccent());
    const int titleHeight = QFontMetrics(titleFont).height();
    painter->drawText(QRect(rect.left(), y, rect.width(), titleHeight), Qt::AlignCenter, placeholderTitle);
    y += titleHeight + 16;

    const QFont callout = TextStyles::font(TextStyle::Callout);
    // Uses the same clamp as placeholderContentHeight, and the text block is centred on the row.
    const int textWidth = std::min(400, std::max(100, rect.width() - 2 * edgePadding));
    const QString &text = placeholderMessage;
    const QSize textBox = textSize(callout, text, textWidth);
    painter->setFont(callout);
    painter->setPen(TextStyles::foreground(TextForeground::Secondary, option.palette));
    painter->drawText(QRect(rect.center().x() - textWidth / 2, y, textWidth, textBox.height()),
                      Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    painter->restore();
}

// Draws a 270° arc whose start follows m_spinnerAngle. Qt arc angles are in sixteenths of a degree
// and run counter-clockwise, so the negation turns the arc clockwise as the angle grows. The pen
// width is an eighth of the box, at least 1.5: that gives 1.5 for 12 px and 2 for 16 px. The arc
// is inset by the pen width so the round caps stay inside the box.
void ChatBubbleDelegate::paintSpinner(QPainter *painter, const QRectF &target, const QColor &color) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color, std::max(1.5, target.width() / 8));
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    const QRectF arc = target.adjusted(pen.widthF(), pen.widthF(), -pen.widthF(), -pen.widthF());
    painter->drawArc(arc, int(-m_spinnerAngle * 16), 270 * 16);
    painter->restore();
}

// Only message rows get an editor, and the selectable text uses the body font, as the painted
// layout does.
QWidget *ChatBubbleDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (kindOf(index) != ChatMessageListModel::Kind::message)
        return nullptr;
    auto *text = new ChatSelectableText(TextStyles::font(TextStyle::Body), parent);
    text->setObjectName(u"selectableMessageText"_s);
    return text;
}

// Copies the message content and its accessible text into the editor; editors of other types are
// left alone.
void ChatBubbleDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *text = qobject_cast<ChatSelectableText *>(editor)) {
        text->setText(index.data(ChatMessageListModel::ContentRole).toString());
        text->setAccessibleName(index.data(Qt::AccessibleTextRole).toString());
    }
}

// Uses the same geometry as paintMessage so the editor covers the painted text exactly. It also
// gets the same wrap width, so its lines break at the same places.
void ChatBubbleDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    const BubbleGeometry g = messageGeometry(option.rect, index);
    if (auto *text = qobject_cast<ChatSelectableText *>(editor))
        text->setWrapWidth(g.wrapWidth);
    editor->setGeometry(g.text);
}
