/*
 * Builds a row of checkable buttons, one per segment, in a button group whose ids are the
 * segments' indices. The group keeps one button checked at a time. Only a user's check emits
 * chosen, because setCurrent blocks the group's signals while it changes the selection.
 */
#include "GraphSegmentPicker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

GraphSegmentPicker::GraphSegmentPicker(const QString &label, const QStringList &segments, QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    setAccessibleName(label);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < segments.size(); ++i) {
        auto *button = new QPushButton(segments.at(i), this);
        button->setCheckable(true);
        button->setAccessibleName(segments.at(i));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(button, i);
        layout->addWidget(button);
    }
    // The first segment is checked before the connection below is made, so construction never
    // emits chosen.
    if (!segments.isEmpty())
        m_group->button(0)->setChecked(true);
    // Checked by a click, Space or the accessibility Toggle alike.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // idToggled also fires for the button being unchecked; only the newly checked one is
        // reported.
        if (checked)
            Q_EMIT chosen(id);
    });
}

int GraphSegmentPicker::current() const
{
    // Returns -1 when no button is checked, as with an empty segment list.
    return m_group->checkedId();
}

void GraphSegmentPicker::setCurrent(int index)
{
    // Blocking the group's signals keeps a change made in code from being reported as a choice. An
    // index with no button is ignored.
    const QSignalBlocker blocker(m_group);
    if (QAbstractButton *button = m_group->button(index))
        button->setChecked(true);
}
