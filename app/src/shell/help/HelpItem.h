#pragma once

#include "shell/help/HelpCard.h"

// A titled explanation card of a help page.
class HelpItem : public HelpCard
{
    Q_OBJECT

public:
    HelpItem(const QString &title, const QString &content, QWidget *parent = nullptr);
};
