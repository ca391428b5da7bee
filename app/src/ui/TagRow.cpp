/*
 * Keeps one TagChip per tag in a FlowLayout, in list order, with an optional trailing widget
 * always laid out after the chips. setTags() rebuilds every chip from a new list and carries the
 * selection over by tag text. Each chip built by makeChip() forwards its remove, click and
 * selection signals as the row's own signals naming its tag. setTags() and setSelectedTags() emit
 * selectionChanged once, and only when the selected list actually differs.
 */
#include "TagRow.h"

#include "FlowLayout.h"
#include "FocusChain.h"
#include "TagChip.h"

TagRow::TagRow(QWidget *parent) : QWidget(parent), m_flow(new FlowLayout(this, 6))
{
    m_flow->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the parent layout give the row the height its wrapped lines need at a
    // given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList TagRow::tags() const
{
    QStringList result;
    for (const TagChip *chip : m_chips)
        result.append(chip->text());
    return result;
}

void TagRow::setTags(const QStringList &tags)
{
    // An unchanged list returns early, so the chips, their focus and their selection stay put and
    // no signal fires.
    if (tags == this->tags())
        return;
    // The selection is kept by text, so a tag present in both lists stays selected. For example,
    // with ["a"] selected and new tags ["a","b"], the new "a" chip is selected and no
    // selectionChanged is emitted, because the selected list is still ["a"].
    const QStringList selected = selectedTags();
    // Deleted later: setTags() may run inside a chip's own remove signal.
    for (TagChip *chip : std::as_const(m_chips)) {
        m_flow->removeWidget(chip);
        // Unparenting takes the chip out of the row at once, while deleteLater keeps the object
        // alive until control returns to the event loop.
        chip->setParent(nullptr);
        chip->deleteLater();
    }
    m_chips.clear();
    for (const QString &tag : tags) {
        TagChip *chip = makeChip(tag);
        {
            // The blocker stops each chip from emitting during the restore; one combined signal
            // may follow below.
            const QSignalBlocker blocker(chip);
            chip->setSelected(selected.contains(tag));
        }
        m_chips.append(chip);
        m_flow->addWidget(chip);
    }
    // Removing and re-adding the trailing widget moves it behind the chips just added.
    if (m_trailing) {
        m_flow->removeWidget(m_trailing);
        m_flow->addWidget(m_trailing);
    }
    // Tab reaches the chips (and their remove buttons) where they show, then what trails them.
    QList<QWidget *> shown(m_chips.cbegin(), m_chips.cend());
    if (m_trailing)
        shown.append(m_trailing);
    FocusChain::placeAfter(this, shown);
    // A selected tag missing from the new list leaves the selection, and that is reported here.
    // For example, ["a","b"] selected with new tags ["a"] emits ["a"].
    if (selectedTags() != selected)
        Q_EMIT selectionChanged(selectedTags());
    updateGeometry();
}

TagChip *TagRow::makeChip(const QString &tag)
{
    auto *chip = new TagChip(tag, this);
    chip->setRemovable(m_removable);
    chip->setSelectable(m_selectable);
    // Each lambda captures the tag text at creation, so the row's signals name the tag the chip
    // was built with.
    connect(chip, &TagChip::removeRequested, this, [this, tag] { Q_EMIT removeRequested(tag); });
    connect(chip, &TagChip::clicked, this, [this, tag] { Q_EMIT tagClicked(tag); });
    connect(chip, &TagChip::selectedChanged, this, [this] { Q_EMIT selectionChanged(selectedTags()); });
    return chip;
}

void TagRow::setTrailingWidget(QWidget *widget)
{
    if (widget == m_trailing)
        return;
    // The previous trailing widget is deleted later, so a caller must not keep using it after
    // replacing or clearing it.
    if (m_trailing) {
        m_flow->removeWidget(m_trailing);
        m_trailing->deleteLater();
    }
    m_trailing = widget;
    if (widget) {
        // The row becomes the owner; show() is needed because a widget given a new parent stays
        // hidden until it is shown.
        widget->setParent(this);
        m_flow->addWidget(widget);
        widget->show();
    }
    updateGeometry();
}

void TagRow::setRemovable(bool removable)
{
    m_removable = removable;
    // Existing chips are updated here; chips made later pick up the flag in makeChip().
    for (TagChip *chip : m_chips)
        chip->setRemovable(removable);
}

void TagRow::setSelectable(bool selectable)
{
    m_selectable = selectable;
    for (TagChip *chip : m_chips)
        chip->setSelectable(selectable);
}

QStringList TagRow::selectedTags() const
{
    QStringList result;
    for (const TagChip *chip : m_chips) {
        if (chip->isSelected())
            result.append(chip->text());
    }
    return result;
}

void TagRow::setSelectedTags(const QStringList &tags)
{
    const QStringList before = selectedTags();
    for (TagChip *chip : m_chips) {
        const QSignalBlocker blocker(chip);
        // Tags without a chip are ignored, and chips whose text is not listed are unselected.
        chip->setSelected(tags.contains(chip->text()));
    }
    if (selectedTags() != before)
        Q_EMIT selectionChanged(selectedTags());
}

TagChip *TagRow::chip(const QString &tag) const
{
    // The first chip with matching text wins, so later duplicates of a tag are never returned.
    for (TagChip *chip : m_chips) {
        if (chip->text() == tag)
            return chip;
    }
    return nullptr;
}
