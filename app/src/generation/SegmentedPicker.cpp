#include "SegmentedPicker.h"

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
        m_group->addButton(button, i);
        layout->addWidget(button, 1);
    }
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedPicker::chosen);
}

int SegmentedPicker::currentIndex() const
{
    return m_group->checkedId();
}

void SegmentedPicker::setCurrentIndex(int index)
{
    if (QAbstractButton *button = m_group->button(index))
        button->setChecked(true);
}
