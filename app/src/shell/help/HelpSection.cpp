#include "shell/help/HelpSection.h"

#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HelpSection::HelpSection(const QString &title, const QString &icon, QWidget *parent)
    : QWidget(parent), m_title(title), m_icon(icon), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    auto *iconLabel = new QLabel(this);
    const int size = QFontMetrics(TextStyles::font(TextStyle::Title2)).height();
    iconLabel->setPixmap(Icons::pixmap(icon, size, Color::brandAccent(), devicePixelRatioF()));
    iconLabel->setFixedSize(size, size);
    heading->addWidget(iconLabel, 0, Qt::AlignVCenter);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(u"helpPageTitle"_s);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(TextStyles::boldFont(TextStyle::Title2));
    titleLabel->setWordWrap(true);
    heading->addWidget(titleLabel, 1, Qt::AlignVCenter);
    m_layout->addLayout(heading);
}

void HelpSection::addContent(QWidget *element)
{
    element->setParent(this);
    m_layout->addWidget(element);
}
