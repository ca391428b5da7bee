#include "HelpItem.h"

#include "ui/Color.h"
#include "ui/TextStyles.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

HelpItem::HelpItem(const QString &title, const QString &content, QWidget *parent)
    : QWidget(parent), m_title(title), m_content(content)
{
    auto *texts = new QVBoxLayout(this);
    texts->setContentsMargins(12, 12, 12, 12);
    texts->setSpacing(4);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("helpItemTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    TextStyles::apply(titleLabel, TextStyle::Headline);
    texts->addWidget(titleLabel);
    auto *contentLabel = new QLabel(content, this);
    contentLabel->setObjectName(QStringLiteral("helpItemContent"));
    contentLabel->setTextFormat(Qt::PlainText);
    contentLabel->setWordWrap(true);
    TextStyles::apply(contentLabel, TextStyle::Body, TextForeground::Secondary);
    texts->addWidget(contentLabel);
    setAccessibleName(title);
}

void HelpItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, palette()), 0.05));
}
