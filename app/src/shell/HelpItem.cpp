/*
 * Lays out a help card's text column inside a 12-point margin and names the card by its title for
 * assistive technology.
 */
#include "HelpItem.h"

#include <QVBoxLayout>

HelpItem::HelpItem(const QString &title, const QString &content, QWidget *parent)
    : HelpCard(title, content, QStringLiteral("helpItem"), parent)
{
    auto *margin = new QVBoxLayout(this);
    margin->setContentsMargins(12, 12, 12, 12);
    margin->addLayout(textColumn());
    setAccessibleName(title);
}
