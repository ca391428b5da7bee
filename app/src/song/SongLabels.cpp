#include "SongLabels.h"

#include "ui/Labels.h"

#include <QFontDatabase>
#include <QLabel>
#include <QTextDocument>

using namespace Qt::StringLiterals;

QLabel *SongLabels::text(const QString &text, TextStyle style, TextForeground level, QWidget *parent)
{
    QLabel *label = Labels::make(text, style, level, parent);
    label->setWordWrap(true);
    return label;
}

QLabel *SongLabels::colored(const QString &text, TextStyle style, const QColor &color, QWidget *parent)
{
    QLabel *label = Labels::colored(text, style, color, parent);
    label->setWordWrap(true);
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

QString SongLabels::plainToolTip(const QString &text)
{
    // Tooltips guess the format; escaped text inside an element is always read as markup.
    if (!Qt::mightBeRichText(text))
        return text;
    return u"<span style=\"white-space: pre-wrap\">"_s + text.toHtmlEscaped() + u"</span>"_s;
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
