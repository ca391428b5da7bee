/*
 * Shows a screen's title as a centred label in the title style. fill gives a bare screen widget a
 * margin-free layout holding one such label.
 */
#include "ScreenPlaceholder.h"

#include "ui/TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ScreenPlaceholder::ScreenPlaceholder(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(title, this);
    label->setObjectName(u"screenTitle"_s);
    label->setAlignment(Qt::AlignCenter);
    TextStyles::apply(label, TextStyle::Title, TextForeground::Secondary);
    layout->addWidget(label);
}

void ScreenPlaceholder::fill(QWidget *screen, const QString &title)
{
    // The layout is installed on screen itself, so screen must not have a layout already.
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenPlaceholder(title, screen));
}
