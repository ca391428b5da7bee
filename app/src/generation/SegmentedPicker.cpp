/*
 * Builds a row of a title label followed by one checkable button per segment, all in an exclusive
 * button group whose ids are the segments' positions. The group's idToggled drives the chosen
 * signal. m_showing keeps that signal quiet while setCurrentIndex checks a button from code, so
 * only a user's choice is emitted.
 */
#include "SegmentedPicker.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

SegmentedPicker::SegmentedPicker(const QString &title, const QStringList &segments, QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel(title);
    layout->addWidget(label);
    layout->addSpacing(8);
    for (int i = 0; i < segments.size(); ++i) {
        auto *button = new QPushButton(segments.at(i));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        // The id is the segment's position in the list, so currentIndex and setCurrentIndex count
        // the same way as the segments given here.
        m_group->addButton(button, i);
        layout->addWidget(button, 1);
    }
    m_group->setExclusive(true);
    // The checked state, not the click: a screen reader's toggle checks a segment without one.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Checking one segment unchecks the one before, and that also toggles; only the newly
        // checked one emits.
        if (checked && !m_showing)
            Q_EMIT chosen(id);
    });
}

int SegmentedPicker::currentIndex() const
{
    // checkedId gives -1 while no button is checked, as before the first setCurrentIndex.
    return m_group->checkedId();
}

void SegmentedPicker::setCurrentIndex(int index)
{
    QAbstractButton *button = m_group->button(index);
    // An index with no button, or one already checked, changes nothing and leaves the flag
    // untouched.
    if (!button || button->isChecked())
        return;
    m_showing = true;
    button->setChecked(true);
    m_showing = false;
}

void SegmentedPicker::setSegmentAccessibleNames(const QStringList &names)
{
    for (int i = 0; i < names.size(); ++i)
        if (QAbstractButton *button = m_group->button(i))
            button->setAccessibleName(names.at(i));
}
