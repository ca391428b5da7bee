/*
 * Lays out a title label and a value label in one row and keeps both labels, so title() and
 * value() read back their current text.
 */
#include "LabeledValueRow.h"

#include "SongLabels.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

LabeledValueRow::LabeledValueRow(const QString &title, const QString &value, TextStyle style, QWidget *parent)
    : QWidget(parent),
      m_title(SongLabels::text(title, style, TextForeground::Primary, this)),
      m_value(SongLabels::text(value, style, TextForeground::Secondary, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The title stays on one line. The value, right-aligned and given stretch 1, takes the
    // remaining width.
    m_title->setWordWrap(false);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_title, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(m_value, 1, Qt::AlignVCenter);
    // The row is read as a single phrase, e.g. "Reverb: large hall".
    setAccessibleName(title + u": "_s + value);
}

QString LabeledValueRow::title() const
{
    return m_title->text();
}

QString LabeledValueRow::value() const
{
    return m_value->text();
}
