/*
 * Stacks a caption above or below a horizontal line holding a progress bar and a cancel button.
 * Fractions map to an integer bar range of 0 to steps. Busy mode switches the bar to a 0..0 range,
 * which QProgressBar draws as indeterminate. The cancel button starts hidden, and its clicks are
 * re-emitted as cancelRequested.
 */
#include "ProgressRow.h"

#include "Icons.h"
#include "TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

ProgressRow::ProgressRow(QWidget *parent, TextPlacement placement)
    : QWidget(parent), m_label(new QLabel(this)), m_bar(new QProgressBar(this)), m_cancel(new QToolButton(this))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    m_label->setObjectName(u"progressRowText"_s);
    m_label->setTextFormat(Qt::PlainText);
    TextStyles::apply(m_label, TextStyle::Caption, TextForeground::Secondary);

    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    // An integer range of 1000 steps gives the bar a resolution of 0.1%.
    m_bar->setRange(0, steps);
    m_bar->setTextVisible(false);
    line->addWidget(m_bar, 1, Qt::AlignVCenter);
    m_cancel->setObjectName(u"progressRowCancel"_s);
    m_cancel->setAutoRaise(true);
    m_cancel->setIcon(
        Icons::icon(u"xmark.circle.fill"_s, TextStyles::foreground(TextForeground::Secondary, palette())));
    m_cancel->setAccessibleName(u"Cancel"_s);
    m_cancel->setVisible(false);
    line->addWidget(m_cancel, 0, Qt::AlignVCenter);
    connect(m_cancel, &QToolButton::clicked, this, &ProgressRow::cancelRequested);

    // The label is centred horizontally in either placement.
    if (placement == TextPlacement::Above) {
        stack->addWidget(m_label, 0, Qt::AlignHCenter);
        stack->addLayout(line);
    } else {
        stack->addLayout(line);
        stack->addWidget(m_label, 0, Qt::AlignHCenter);
    }
}

QString ProgressRow::text() const
{
    return m_label->text();
}

void ProgressRow::setText(const QString &text)
{
    m_label->setText(text);
}

void ProgressRow::setProgress(double fraction)
{
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // For example, 0.4567 becomes 456.7 and then 457. A fraction of 1.5 gives 1000, and NaN gives
    // 0.
    m_bar->setValue(int(std::lround(clamped * steps)));
}

double ProgressRow::progress() const
{
    // In busy mode the bar's range is 0..0, so the fraction is reported as 0.
    return m_busy ? 0.0 : double(m_bar->value()) / steps;
}

void ProgressRow::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // A range of 0..0 makes QProgressBar show its busy animation; leaving busy mode restores
    // 0..steps.
    m_bar->setRange(0, busy ? 0 : steps);
}

void ProgressRow::setCancellable(bool cancellable, const QString &accessibleName)
{
    m_cancel->setVisible(cancellable);
    // An empty name falls back to "Cancel".
    m_cancel->setAccessibleName(accessibleName.isEmpty() ? u"Cancel"_s : accessibleName);
}

bool ProgressRow::isCancellable() const
{
    // isHidden checks only the button's own flag, which does not depend on whether the row is
    // visible.
    return !m_cancel->isHidden();
}
