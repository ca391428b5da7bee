/*
 * Builds one help page as a vertical stack: a heading with the page's title and symbol comes
 * first, then each widget passed to addContent, in call order, 16 points apart.
 */
#include "shell/help/HelpSection.h"

#include "ui/SectionHeader.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HelpSection::HelpSection(const QString &title, const QString &icon, QWidget *parent)
    : QWidget(parent), m_title(title), m_icon(icon), m_layout(new QVBoxLayout(this))
{
    // No outer margins, so the page column that holds this section sets the padding around it.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);

    auto *heading = new SectionHeader(title, icon, TextStyle::Title2, this);
    // Gives the heading's title label the object name "helpPageTitle", so it can be found or
    // styled by that name apart from other labels.
    heading->titleLabel()->setObjectName(u"helpPageTitle"_s);
    m_layout->addWidget(heading);
}

void HelpSection::addContent(QWidget *element)
{
    // The element becomes a child of the section and is deleted with it, so callers can pass newly
    // created widgets that have no parent.
    element->setParent(this);
    m_layout->addWidget(element);
}
