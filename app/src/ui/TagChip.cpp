/*
 * A capsule-shaped chip holding a caption label and an optional remove button. A mouse release,
 * Space and Enter all go through activate, which toggles the selection when the chip is selectable
 * and then emits clicked. Delete, Backspace or the button emit removeRequested when the chip is
 * removable. refresh recomputes the ink, the remove icon and the accessible texts after each
 * change. paintEvent fills the capsule and draws a focus outline.
 */
#include "TagChip.h"

#include "Color.h"
#include "Icons.h"
#include "TextStyles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace Qt::StringLiterals;

TagChip::TagChip(const QString &text, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(text, this)), m_remove(new QToolButton(this)), m_tint(Color::brandAccent())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 3, 6, 3);
    row->setSpacing(2);
    m_label->setObjectName(u"tagChipText"_s);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(TextStyles::font(TextStyle::Caption));
    row->addWidget(m_label, 0, Qt::AlignVCenter);

    m_remove->setObjectName(u"tagChipRemove"_s);
    m_remove->setAutoRaise(true);
    m_remove->setCursor(Qt::PointingHandCursor);
    // The icon is four pixels shorter than one caption line and the button adds four back, so the
    // button is as tall as the text.
    const int size = QFontMetrics(m_label->font()).height() - 4;
    m_remove->setIconSize(QSize(size, size));
    m_remove->setFixedSize(size + 4, size + 4);
    m_remove->setVisible(false);
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    connect(m_remove, &QToolButton::clicked, this, &TagChip::removeRequested);
    refresh();
}

QString TagChip::text() const
{
    return m_label->text();
}

void TagChip::setText(const QString &text)
{
    m_label->setText(text);
    refresh();
}

void TagChip::setRemovable(bool removable)
{
    m_removable = removable;
    m_remove->setVisible(removable);
    // The right inset is 4 beside the visible button and 10 otherwise, matching the left inset.
    layout()->setContentsMargins(10, 3, removable ? 4 : 10, 3);
    refresh();
}

void TagChip::setTint(const QColor &tint)
{
    m_tint = tint;
    refresh();
    update();
}

void TagChip::setAccessibleTexts(const QString &name, const QString &hint, const QString &removeName)
{
    m_accessibleTexts = std::array<QString, 3>{name, hint, removeName};
    refresh();
}

void TagChip::setSelectable(bool selectable)
{
    m_selectable = selectable;
    refresh();
}

void TagChip::setSelected(bool selected)
{
    // Returning on no change means selectedChanged fires only when the state really changes.
    if (selected == m_selected)
        return;
    m_selected = selected;
    refresh();
    update();
    Q_EMIT selectedChanged(selected);
}

void TagChip::activate()
{
    if (m_selectable)
        setSelected(!m_selected);
    Q_EMIT clicked();
}

void TagChip::refresh()
{
    // Selected chips draw white ink on a solid tint fill; others draw tint-coloured ink on a 12%
    // tint fill.
    const QColor ink = m_selected ? QColor(Qt::white) : m_tint;
    TextStyles::setTextColor(m_label, ink);
    m_remove->setIcon(Icons::icon(u"xmark"_s, ink));
    // Custom accessible texts, once set, replace the generated name and the selected or
    // not-selected description.
    if (m_accessibleTexts) {
        setAccessibleName(m_accessibleTexts->at(0));
        setAccessibleDescription(m_accessibleTexts->at(1));
        m_remove->setAccessibleName(m_accessibleTexts->at(2));
        return;
    }
    m_remove->setAccessibleName(u"Remove "_s + text());
    setAccessibleName(text());
    setAccessibleDescription(m_selectable ? (m_selected ? u"Selected"_s : u"Not selected"_s) : QString());
}

void TagChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the antialiased edge on pixel centres, and a corner radius of half
    // the height makes the ends fully round.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, m_selected ? m_tint : Color::withOpacity(m_tint, 0.12));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawPath(capsule);
    }
}

void TagChip::mouseReleaseEvent(QMouseEvent *event)
{
    // The release counts only inside the chip, so pressing and dragging out cancels the
    // activation.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        activate();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TagChip::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        activate();
        event->accept();
        return;
    }
    if (m_removable && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        Q_EMIT removeRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TagChip::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TagChip::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
