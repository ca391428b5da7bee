/*
 * Wraps the shared title-and-text column in a 12-point margin and gives the card its title as its
 * accessible name.
 */
#include "shell/help/HelpItem.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HelpItem::HelpItem(const QString &title, const QString &content, QWidget *parent)
    : HelpCard(title, content, u"helpItem"_s, parent)
{
    auto *margin = new QVBoxLayout(this);
    margin->setContentsMargins(12, 12, 12, 12);
    margin->addLayout(textColumn());
    setAccessibleName(title);
}
