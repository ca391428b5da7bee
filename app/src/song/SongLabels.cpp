/*
 * Builds the song screen's labels and fonts. Each factory creates a new widget with the given
 * parent, so the parent owns it. text is the base that colored and heading start from, and each of
 * those then replaces one property, so a change to text reaches both.
 */
#include "SongLabels.h"

#include "SelectableText.h"
#include "WrappingLabel.h"
#include "ui/core/ToolTipText.h"

#include <QFontDatabase>
#include <QLabel>
#include <QTextDocument>

using namespace Qt::StringLiterals;

QLabel *SongLabels::text(const QString &text, TextStyle style, TextForeground level, QWidget *parent)
{
    auto *label = new WrappingLabel(text, parent);
    TextStyles::apply(label, style, level);
    label->setWordWrap(true);
    return label;
}

QLabel *SongLabels::colored(const QString &text, TextStyle style, const QColor &color, QWidget *parent)
{
    // The label starts at the Primary level, and setTextColor then applies the given colour over
    // it.
    QLabel *label = SongLabels::text(text, style, TextForeground::Primary, parent);
    TextStyles::setTextColor(label, color);
    return label;
}

QLabel *SongLabels::heading(const QString &text, QWidget *parent)
{
    QLabel *label = SongLabels::text(text, TextStyle::Caption, TextForeground::Secondary, parent);
    label->setFont(TextStyles::boldFont(TextStyle::Caption));
    return label;
}

SelectableText *SongLabels::selectable(const QString &text, const QFont &font, QWidget *parent)
{
    return new SelectableText(text, font, parent);
}

QLabel *SongLabels::unwrapped(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain format keeps any tags or entities in the string from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(false);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QString SongLabels::plainToolTip(const QString &text)
{
    return ToolTipText::plain(text);
}

QFont SongLabels::monospaced(TextStyle style)
{
    // Keeps the system's monospaced family and copies only the style's size. It uses the point
    // size when one is set, otherwise the pixel size, and with neither the system size stays.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont sized = TextStyles::font(style);
    if (sized.pointSizeF() > 0)
        font.setPointSizeF(sized.pointSizeF());
    else if (sized.pixelSize() > 0)
        font.setPixelSize(sized.pixelSize());
    return font;
}
