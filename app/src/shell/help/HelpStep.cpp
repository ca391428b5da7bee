/*
 * Draws a numbered step card. A circular badge painted with the step number sits at the top left,
 * and HelpCard's text column beside it takes all the remaining width. The card's accessible name
 * joins the number and the title.
 */
#include "shell/help/HelpStep.h"

#include "ui/Color.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// The step number, white on a filled brand-accent circle of 28 points.
class NumberBadge : public QWidget
{
public:
    NumberBadge(int number, QWidget *parent) : QWidget(parent), m_text(QString::number(number))
    {
        // The size is fixed at 28 by 28, so the ellipse drawn over rect() is always a circle and
        // the number is centered in it.
        setFixedSize(28, 28);
        setFont(TextStyles::font(TextStyle::Headline));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The circle is filled with no pen so it has no outline edge; the pen is then set to white
        // for the text only.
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
    : HelpCard(title, content, u"helpStep"_s, parent), m_number(number)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *badge = new NumberBadge(number, this);
    badge->setObjectName(u"helpStepNumber"_s);
    badge->setAccessibleName(QString::number(number));
    // Top alignment keeps the badge level with the title line when the text column wraps to
    // several lines.
    row->addWidget(badge, 0, Qt::AlignTop);
    row->addLayout(textColumn(), 1);
    // A screen reader hears the number and then the title: step 3 titled "Ingest Messages" is read
    // as "3, Ingest Messages".
    setAccessibleName(QString::number(number) + u", "_s + title);
}
