/*
 * Keeps a label's shown text cut to its current width and recomputes it whenever width, font or
 * style changes. It also reports the full and the squeezed widths to layouts.
 */
#include "graph/ElidingLabel.h"

#include "ui/core/ToolTipText.h"

#include <QEvent>

using namespace Qt::StringLiterals;

namespace {

// The fewest characters shown beside the ellipsis when the label is squeezed.
constexpr int minimumCharacters = 7;

} // namespace

ElidingLabel::ElidingLabel(const QString &fullText, Qt::TextElideMode mode, QWidget *parent)
    : QLabel(parent), m_fullText(fullText), m_mode(mode)
{
    // Plain format makes any markup in the text show literally.
    setTextFormat(Qt::PlainText);
    setAccessibleName(fullText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refit();
}

QSize ElidingLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_fullText) + 1 + m.left() + m.right(),
            fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidingLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Seven zeros plus an ellipsis set the squeezed width. The cap stops a short text's minimum
    // from exceeding its full width.
    const int few = metrics.horizontalAdvance(QString(minimumCharacters, u'0') + u"…"_s);
    const QSize full = sizeHint();
    return {std::min(full.width(), few + contentsMargins().left() + contentsMargins().right()), full.height()};
}

void ElidingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Font and style changes alter the metrics, so the cut has to be recomputed.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        refit();
}

void ElidingLabel::refit()
{
    // Before layout the contents width can be negative, so it is clamped to zero.
    const QString shown = fontMetrics().elidedText(m_fullText, m_mode, std::max(0, contentsRect().width()));
    m_elided = shown != m_fullText;
    // Setting the text only when it differs avoids a needless update on every resize.
    if (text() != shown)
        setText(shown);
    setToolTip(m_elided ? ToolTipText::plain(m_fullText) : QString());
}
