#pragma once

#include "shell/help/HelpCard.h"

// A numbered step card: the number in a brand-tinted circle beside a title and its text.
class HelpStep : public HelpCard
{
    Q_OBJECT

public:
    HelpStep(int number, const QString &title, const QString &content, QWidget *parent = nullptr);

    int number() const { return m_number; }

private:
    int m_number;
};
