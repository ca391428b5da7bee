/*
 * A widget that paints a message's text through a ChatTextLayout and keeps the selection as two
 * character offsets, m_anchor and m_position, in either order. Presses, drags and double clicks
 * turn points into offsets with the layout's positionAt and set them through select, which clamps
 * them and repaints. Releases and double clicks offer the result to the primary selection. Copy,
 * Select All and the context menu all act on the same two offsets. The text is laid out only once
 * a positive wrap width has been set.
 */
#include "ChatSelectableText.h"

#include "ui/seams/Seams.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>

using namespace Qt::StringLiterals;

ChatSelectableText::ChatSelectableText(const QFont &font, QWidget *parent) : QWidget(parent), m_layout(font)
{
    setFont(font);
    setCursor(Qt::IBeamCursor);
    // With ClickFocus the widget takes focus from a click, never from Tab.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(false);
}

void ChatSelectableText::setText(const QString &text)
{
    // Setting the same text again keeps the current selection.
    if (text == m_text)
        return;
    m_text = text;
    // Laid out once the wrapping width is known.
    if (m_wrapWidth > 0)
        m_layout.layout(m_text, m_wrapWidth);
    // A new text starts with an empty selection at offset 0.
    select(0, 0);
    updateGeometry();
}

void ChatSelectableText::setWrapWidth(int width)
{
    if (width == m_wrapWidth)
        return;
    m_wrapWidth = width;
    // Lays the text out again even when it is empty, so the size is known from the first width.
    m_layout.layout(m_text, m_wrapWidth);
    updateGeometry();
    update();
}

QString ChatSelectableText::selectedText() const
{
    // The anchor can lie after the position (a drag upward), so the range is put in order first.
    const int start = std::min(m_anchor, m_position);
    return m_text.mid(start, std::max(m_anchor, m_position) - start);
}

void ChatSelectableText::selectAll()
{
    select(0, int(m_text.size()));
    offerSelection();
}

void ChatSelectableText::offerSelection() const
{
    const QString selected = selectedText();
    // An empty selection leaves the primary selection as it was. copy does the same for the
    // clipboard.
    if (!selected.isEmpty())
        Seams::current().clipboard().setSelectionText(selected);
}

void ChatSelectableText::copy() const
{
    const QString selected = selectedText();
    if (!selected.isEmpty())
        Seams::current().clipboard().setText(selected);
}

QSize ChatSelectableText::sizeHint() const
{
    return m_layout.size();
}

void ChatSelectableText::select(int anchor, int position)
{
    const int length = int(m_text.size());
    // For example, with a 10-character text, select(-3, 15) selects 0 to 10.
    anchor = std::clamp(anchor, 0, length);
    position = std::clamp(position, 0, length);
    if (anchor == m_anchor && position == m_position)
        return;
    m_anchor = anchor;
    m_position = position;
    update();
}

void ChatSelectableText::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    // The layout paints the selection with the palette's highlight colors, using the offsets in
    // order.
    m_layout.draw(&painter, QPointF(0, 0), QRectF(event->rect()), std::min(m_anchor, m_position),
                  std::max(m_anchor, m_position), palette().highlight(), palette().highlightedText());
}

void ChatSelectableText::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int position = m_layout.positionAt(event->position());
    // Shift+press keeps the existing anchor and extends to the press. A plain press collapses the
    // selection at the press point.
    select(event->modifiers() & Qt::ShiftModifier ? m_anchor : position, position);
    event->accept();
}

void ChatSelectableText::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The anchor stays fixed while the drag moves the position.
    select(m_anchor, m_layout.positionAt(event->position()));
    event->accept();
}

void ChatSelectableText::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    offerSelection();
    event->accept();
}

void ChatSelectableText::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_text.isEmpty()) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer.
    const int character = std::min(m_layout.positionAt(event->position(), QTextLine::CursorOnCharacter),
                                   int(m_text.size()) - 1);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    words.setPosition(character);
    // If the character already sits on a word boundary, the word starts there. Otherwise it starts
    // at the previous boundary. The position is set again afterward because toPreviousBoundary
    // moved it.
    const qsizetype start = words.isAtBoundary() ? character : words.toPreviousBoundary();
    words.setPosition(character);
    const qsizetype end = words.toNextBoundary();
    // A boundary search returns -1 when it finds nothing. That result becomes 0 for the start and
    // the text's end for the end.
    select(int(std::max<qsizetype>(start, 0)), int(end < 0 ? m_text.size() : end));
    offerSelection();
    event->accept();
}

void ChatSelectableText::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void ChatSelectableText::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    // popup does not block, so the menu deletes itself when it closes. The shortcuts shown are
    // only hints, since keyPressEvent handles the keys.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyAction = menu->addAction(u"&Copy"_s, this, &ChatSelectableText::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    // Copy is disabled while the selection is empty.
    copyAction->setEnabled(m_anchor != m_position);
    QAction *selectAllAction = menu->addAction(u"Select All"_s, this, &ChatSelectableText::selectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    menu->popup(event->globalPos());
    event->accept();
}
