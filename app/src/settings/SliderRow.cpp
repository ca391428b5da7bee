#include "SliderRow.h"

#include "ui/Labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

using namespace Qt::StringLiterals;

SliderRow::SliderRow(SliderScale scale, QWidget *parent)
    : QWidget(parent), m_scale(scale), m_slider(new QSlider(Qt::Horizontal, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_slider->setRange(0, m_scale.lastPosition());
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    row->addWidget(m_slider, 1, Qt::AlignVCenter);
    m_text = Labels::make(QString(), TextStyle::Caption, TextForeground::Primary, this);
    QFont digits = m_text->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(u"monospace"_s);
    m_text->setFont(digits);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setMinimumWidth(40);
    row->addWidget(m_text, 0, Qt::AlignVCenter);

    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        m_value = m_scale.valueAt(position);
        showValue();
        Q_EMIT valueEdited(m_value);
    });
    showValue();
}

void SliderRow::setValue(double value)
{
    m_value = value;
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(m_scale.positionOf(value));
    showValue();
}

void SliderRow::showValue()
{
    m_text->setText(m_scale.text(m_value));
}
