/*
 * Shows one conversation preview as a rounded card. A header holds the start date and message
 * count, the preview text is capped at five lines, and a row of participant chips follows. Handles
 * become display names through the optional ContactResolver, both for the chips and for the
 * accessible name; without a resolver the raw handles show. paintEvent paints the rounded
 * background and hairline border itself before QFrame draws its own frame.
 */
#include "sources/ConversationPreviewCard.h"

#include "bridge/ContactResolver.h"
#include "ui/Color.h"
#include "ui/Labels.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString resolved(ContactResolver *resolver, const QString &handle)
{
    // A null resolver leaves the handle as it is.
    return resolver ? resolver->resolve(handle) : handle;
}

// A participant in a capsule.
QLabel *participantChip(const QString &text, QWidget *parent)
{
    auto *chip = new QLabel(text, parent);
    chip->setObjectName(u"participant"_s);
    // Plain text, so a name containing markup characters shows literally.
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(TextStyles::font(TextStyle::Caption2));
    // The fill is the secondary text colour at 15 % opacity, read from the parent's palette when
    // the chip is made and fixed into the style sheet as rgba values.
    const QColor fill = Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, parent->palette()), 0.15);
    // Half the pill height gives fully round ends; a font height of 16 plus the 4 px vertical
    // padding gives 20, so the radius is 10.
    const int radius = (QFontMetrics(chip->font()).height() + 4) / 2;
    chip->setStyleSheet(
        u"QLabel { background: rgba(%1, %2, %3, %4); border-radius: %5px; padding: 2px 6px; }"_s.arg(fill.red())
            .arg(fill.green())
            .arg(fill.blue())
            .arg(fill.alpha())
            .arg(radius));
    return chip;
}

} // namespace

ConversationPreviewCard::ConversationPreviewCard(const ConversationPreview &preview, ContactResolver *contactResolver,
                                                 QWidget *parent)
    : QFrame(parent), m_preview(preview)
{
    setObjectName(u"ConversationPreviewCard"_s);
    setAccessibleName(accessibilityLabel(preview, contactResolver));
    // The Maximum vertical policy keeps the card at its size hint in a stacked list instead of
    // letting it stretch.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(6);

    auto *header = new QHBoxLayout;
    // With no start date there is no date label, and the stretch still keeps the count on the
    // right.
    if (preview.dateStart) {
        auto *date = Labels::make(*preview.dateStart, TextStyle::Caption, TextForeground::Secondary, this);
        date->setObjectName(u"previewDate"_s);
        header->addWidget(date);
    }
    header->addStretch(1);
    auto *count = Labels::make(QString::number(preview.messageCount) + u" messages"_s, TextStyle::Caption,
                               TextForeground::Tertiary, this);
    count->setObjectName(u"previewCount"_s);
    header->addWidget(count);
    stack->addLayout(header);

    auto *text = Labels::make(preview.preview, TextStyle::Body, TextForeground::Primary, this);
    text->setObjectName(u"previewText"_s);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Caps the label at five line spacings; longer text is clipped.
    text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 5);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(text);

    // An empty participant list gets no chip row at all.
    if (!preview.participants.isEmpty()) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(4);
        for (const QString &participant : preview.participants)
            chips->addWidget(participantChip(resolved(contactResolver, participant), this));
        chips->addStretch(1);
        stack->addLayout(chips);
    }
}

QString ConversationPreviewCard::accessibilityLabel(const ConversationPreview &preview,
                                                    ContactResolver *contactResolver)
{
    QStringList names;
    for (const QString &participant : preview.participants)
        names.append(resolved(contactResolver, participant));
    // Names keep the participants' order, for example "Conversation with Ann, Bob, 12 messages".
    return u"Conversation with "_s + names.join(u", "_s) + u", "_s + QString::number(preview.messageCount)
        + u" messages"_s;
}

void ConversationPreviewCard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by a quarter pixel so the half-pixel pen stays inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(area, 8, 8);
    painter.fillPath(shape, palette().color(QPalette::Window));
    QPen pen(Color::withOpacity(palette().color(QPalette::Mid), 0.8));
    pen.setWidthF(0.5);
    painter.setPen(pen);
    painter.drawPath(shape);
    // The painter is ended before QFrame::paintEvent opens its own painter on the same widget.
    painter.end();
    QFrame::paintEvent(event);
}
