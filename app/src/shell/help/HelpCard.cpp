/*
 * Builds the part shared by every help card: a headline title label and a wrapped body label,
 * stacked in a vertical column that a subclass must place, on a painted rounded plate.
 */
#include "shell/help/HelpCard.h"

#include "ui/Color.h"
#include "ui/Labels.h"
#include "ui/TextStyles.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HelpCard::HelpCard(const QString &title, const QString &content, const QString &namePrefix, QWidget *parent)
    : QWidget(parent), m_title(title), m_content(content), m_textColumn(new QVBoxLayout)
{
    // The column is created without a parent; it gets one only when a subclass adds it to its own
    // layout.
    m_textColumn->setSpacing(4);
    QLabel *titleLabel = Labels::make(title, TextStyle::Headline, TextForeground::Primary, this);
    titleLabel->setObjectName(namePrefix + u"Title"_s);
    titleLabel->setWordWrap(true);
    m_textColumn->addWidget(titleLabel);
    QLabel *contentLabel = Labels::make(content, TextStyle::Body, TextForeground::Secondary, this);
    contentLabel->setObjectName(namePrefix + u"Content"_s);
    contentLabel->setWordWrap(true);
    m_textColumn->addWidget(contentLabel);
}

void HelpCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // The fill is the palette's secondary text colour at 5% opacity, so the plate follows the
    // current palette. The labels are child widgets and paint over it.
    painter.fillPath(shape, Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, palette()), 0.05));
}
