#include "SongLabels.h"

#include <QFontDatabase>
#include <QLabel>

QLabel *SongLabels::text(const QString &text, TextStyle style, TextForeground level, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    TextStyles::apply(label, style, level);
    return label;
}

QLabel *SongLabels::colored(const QString &text, TextStyle style, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(TextStyles::font(style));
    TextStyles::setTextColor(label, color);
    return label;
}

QLabel *SongLabels::heading(const QString &text, QWidget *parent)
{
    QLabel *label = SongLabels::text(text, TextStyle::Caption, TextForeground::Secondary, parent);
    label->setFont(TextStyles::boldFont(TextStyle::Caption));
    return label;
}

QLabel *SongLabels::selectable(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QFont SongLabels::monospaced(TextStyle style)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont sized = TextStyles::font(style);
    if (sized.pointSizeF() > 0)
        font.setPointSizeF(sized.pointSizeF());
    else if (sized.pixelSize() > 0)
        font.setPixelSize(sized.pixelSize());
    return font;
}
