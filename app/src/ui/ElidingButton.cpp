/*
 * Keeps the full text apart from what QPushButton shows. refit elides it to the width left after
 * chromeWidth, escapes it for display and sets the tooltip while it is cut. refit runs after each
 * text, size, font or style change.
 */
#include "ElidingButton.h"

#include "ui/Mnemonic.h"
#include "ui/core/ToolTipText.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionButton>

ElidingButton::ElidingButton(const QString &fullText, QWidget *parent) : QPushButton(parent)
{
    setFullText(fullText);
}

void ElidingButton::setFullText(const QString &text)
{
    m_fullText = text;
    setAccessibleName(text);
    updateGeometry();
    refit();
}

int ElidingButton::chromeWidth() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // With the text cleared, the style sizes only frame, padding and icon; the icon's width and
    // one line height stand in for the contents.
    option.text.clear();
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + 4;
    const QSize content(iconWidth, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this).width();
}

QSize ElidingButton::sizeHint() const
{
    const QSize hint = QPushButton::sizeHint();
    const int full = chromeWidth() + fontMetrics().horizontalAdvance(m_fullText);
    // The inherited hint minus the shown text's width leaves the chrome; the larger of the two
    // keeps room for the full text.
    return {std::max(full, hint.width() - fontMetrics().horizontalAdvance(text())), hint.height()};
}

QSize ElidingButton::minimumSizeHint() const
{
    const QSize hint = QPushButton::minimumSizeHint();
    return {chromeWidth() + fontMetrics().horizontalAdvance(QStringLiteral("…")), hint.height()};
}

void ElidingButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    refit();
}

void ElidingButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        refit();
}

void ElidingButton::refit()
{
    const int available = std::max(0, width() - chromeWidth());
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, available);
    m_elided = shown != m_fullText;
    const QString escaped = Mnemonic::escaped(shown);
    if (text() != escaped)
        setText(escaped);
    setToolTip(m_elided ? ToolTipText::plain(m_fullText) : QString());
}
