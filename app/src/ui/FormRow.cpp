/*
 * Builds a label-then-field row: the label shows plain text, right-aligned, at its natural width
 * until setLabelWidth() fixes it, and the field takes all the stretch.
 */
#include "FormRow.h"

#include "TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

FormRow::FormRow(const QString &label, QWidget *field, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(label, this)), m_field(field)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_label->setObjectName(u"formRowLabel"_s);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TextStyles::apply(m_label, TextStyle::Body);
    row->addWidget(m_label, 0);
    field->setParent(this);
    row->addWidget(field, 1);
    // As the field's buddy, a mnemonic in the label moves focus to the field.
    m_label->setBuddy(field);
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(label);
}

QString FormRow::labelText() const
{
    return m_label->text();
}

void FormRow::setLabelWidth(int width)
{
    m_label->setFixedWidth(width);
}
