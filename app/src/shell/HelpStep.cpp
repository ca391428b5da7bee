/*
 * Builds a numbered help step as a row: a fixed 28-point badge with the number in white on a
 * brand-accent circle, beside a word-wrapped title and body text. The whole card paints a faint
 * rounded background. Assistive technology reads it as the number and title, for example "3,
 * Install".
 */
#include "HelpStep.h"

#include "ui/Color.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The step number, white on a filled brand-accent circle of 28 points.
class NumberBadge : public QWidget
{
public:
    // The number is turned into text once here, so each paint only draws the stored string centred
    // in the circle.
    NumberBadge(int number, QWidget *parent) : QWidget(parent), m_text(QString::number(number))
    {
        setFixedSize(28, 28);
        setFont(TextStyles::font(TextStyle::Headline));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::brandAccent());
        painter.drawEllipse(rect());
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

HelpStep::HelpStep(int number, const QString &title, const QString &content, QWidget *parent)
    : QWidget(parent), m_number(number), m_title(title), m_content(content)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *badge = new NumberBadge(number, this);
    badge->setObjectName(QStringLiteral("helpStepNumber"));
    badge->setAccessibleName(QString::number(number));
    row->addWidget(badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("helpStepTitle"));
    // Plain text format keeps markup-like characters in a title or body from being read as rich
    // text.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    TextStyles::apply(titleLabel, TextStyle::Headline);
    texts->addWidget(titleLabel);
    auto *contentLabel = new QLabel(content, this);
    contentLabel->setObjectName(QStringLiteral("helpStepContent"));
    contentLabel->setTextFormat(Qt::PlainText);
    contentLabel->setWordWrap(true);
    TextStyles::apply(contentLabel, TextStyle::Body, TextForeground::Secondary);
    texts->addWidget(contentLabel);
    row->addLayout(texts, 1);
    setAccessibleName(QString::number(number) + QStringLiteral(", ") + title);
}

void HelpStep::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // The background is the secondary text colour at 5% opacity, so its shade follows the widget's
    // palette.
    painter.fillPath(shape, Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, palette()), 0.05));
}
