/*
 * Builds the card for one conversation preview: a header with the optional start date and the
 * message count, a read-only text area, and a row of participant chips whose names go through the
 * contact resolver. The text area's height is owned by fitText, which lays out the document at the
 * viewport's width and fixes the height to a whole number of lines, one to five. The card filters
 * its own text area's events so that every resize reruns fitText and the height follows the width.
 * paintEvent draws a rounded, thinly outlined background first, then lets the frame paint on top.
 */
#include "messages/ConversationPreviewCard.h"

#include "bridge/ContactResolver.h"
#include "ui/Color.h"
#include "ui/Labels.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString resolved(ContactResolver *resolver, const QString &handle)
{
    // Without a resolver the raw handle is shown as it came from the backend.
    return resolver ? resolver->resolve(handle) : handle;
}

// A participant in a capsule.
QLabel *participantChip(const QString &text, QWidget *parent)
{
    auto *chip = new QLabel(text, parent);
    chip->setObjectName(u"participant"_s);
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(TextStyles::font(TextStyle::Caption2));
    // The chip fill is the secondary text colour at 15% opacity, taken from the parent's palette
    // at construction.
    const QColor fill = Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, parent->palette()), 0.15);
    // Half the label's height plus its 2 px top and bottom padding makes the ends fully round; for
    // a font 14 px high the radius is (14 + 4) / 2 = 9.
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
    // Uses the same resolver as the chips, so the spoken names match the shown ones.
    setAccessibleName(accessibilityLabel(preview, contactResolver));
    // The Maximum vertical policy keeps the card from growing taller than its content in the card
    // stack.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(6);

    auto *header = new QHBoxLayout;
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

    // Read-only text that breaks a long link anywhere rather than widen the card; as tall
    // as its lines, five at most.
    m_text = new QTextEdit(this);
    m_text->setObjectName(u"previewText"_s);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    m_text->setFont(TextStyles::font(TextStyle::Body));
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setStyleSheet(u"QTextEdit { background: transparent; }"_s);
    m_text->document()->setDocumentMargin(0);
    m_text->setPlainText(preview.preview);
    m_text->setAccessibleName(preview.preview);
    // The Ignored horizontal policy stops the text from dictating the card's width, and the Fixed
    // vertical policy leaves the height to fitText; the minimum width of 1 keeps the layout from
    // collapsing the area to nothing.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_text->setMinimumWidth(1);
    m_text->installEventFilter(this);
    // This first fit uses whatever width the viewport has before layout; the resize filter
    // corrects it once the card is laid out.
    fitText();
    stack->addWidget(m_text);

    // No chip row is added at all when there are no participants.
    if (!preview.participants.isEmpty()) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(4);
        for (const QString &participant : preview.participants)
            chips->addWidget(participantChip(resolved(contactResolver, participant), this));
        chips->addStretch(1);
        stack->addLayout(chips);
    }
}

QString ConversationPreviewCard::text() const
{
    return m_text->toPlainText();
}

bool ConversationPreviewCard::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the text area are acted on; the event is still passed to the base filter, so
    // it is never consumed here.
    if (watched == m_text && event->type() == QEvent::Resize)
        fitText();
    return QFrame::eventFilter(watched, event);
}

void ConversationPreviewCard::fitText()
{
    QTextDocument *document = m_text->document();
    // Wrapping at the viewport's width is what makes the measured height match what is shown; the
    // floor of 1 keeps the width positive before layout.
    document->setTextWidth(std::max(1, m_text->viewport()->width()));
    // The 0.01 absorbs rounding in the layout: with a 16 px line spacing a 48.1 px document gives
    // 3.006 − 0.01, which rounds up to 3 lines, not 4.
    const int lines = int(std::ceil(document->size().height() / QFontMetricsF(m_text->font()).lineSpacing() - 0.01));
    // Empty text still gets one line, and longer text is cut to five lines, with the scroll bars
    // turned off.
    const int shown = std::clamp(lines, 1, 5);
    // With a 16.5 px line spacing and five lines this is ceil(82.5) = 83 px.
    const int height = int(std::ceil(QFontMetricsF(m_text->font()).lineSpacing() * shown));
    // setFixedHeight sends another resize, which reruns this method; setting it only when it
    // differs stops that loop after one pass.
    if (m_text->height() != height)
        m_text->setFixedHeight(height);
}

QString ConversationPreviewCard::accessibilityLabel(const ConversationPreview &preview,
                                                    ContactResolver *contactResolver)
{
    QStringList names;
    for (const QString &participant : preview.participants)
        names.append(resolved(contactResolver, participant));
    return u"Conversation with "_s + names.join(u", "_s) + u", "_s + QString::number(preview.messageCount)
        + u" messages"_s;
}

void ConversationPreviewCard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The quarter-pixel inset keeps the 0.5 px outline inside the widget so it is not clipped at
    // the edges.
    const QRectF area = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(area, 8, 8);
    painter.fillPath(shape, palette().color(QPalette::Window));
    QPen pen(Color::withOpacity(palette().color(QPalette::Mid), 0.8));
    pen.setWidthF(0.5);
    painter.setPen(pen);
    painter.drawPath(shape);
    painter.end();
    // The base frame paints after the custom background so that it is not covered by it.
    QFrame::paintEvent(event);
}
