/*
 * Lays out a SymbolView and a word-wrapped plain-text label inside margins that leave room for a
 * painted shadow, and paintEvent draws the card behind them. refresh() pushes the current
 * ToastMessage into both children, sizes the symbol to the label's line height, caps the label at
 * two lines and then resizes the widget to its contents. The constructor and refresh() both use
 * the two static switches that map a style to a symbol and a colour.
 */
#include "ToastBanner.h"

#include "Color.h"
#include "SymbolView.h"
#include "TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {
constexpr int shadowRadius = 8;
// shadowMargins below works out to 8, 4, 8, 12 (left, top, right, bottom): the shadow is shifted 4
// px down, so it needs less room above the card and more below.
constexpr int shadowOffset = 4;
// Room around the card for its shadow.
constexpr QMargins shadowMargins(shadowRadius, shadowRadius - shadowOffset, shadowRadius, shadowRadius + shadowOffset);
} // namespace

ToastBanner::ToastBanner(const ToastMessage &toast, QWidget *parent)
    : QWidget(parent),
      m_toast(toast),
      m_iconView(new SymbolView(symbolName(toast.style), 16, styleColor(toast.style), this)),
      m_messageLabel(new QLabel(this))
{
    setObjectName(u"toastBanner"_s);
    // Without a filled background, the area outside the rounded card, including the shadow
    // margins, shows what lies beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(this);
    // The 16/10 padding lies inside the card and is added to the shadow margins, so the contents
    // never overlap the shadow.
    layout->setContentsMargins(shadowMargins + QMargins(16, 10, 16, 10));
    layout->setSpacing(8);
    layout->addWidget(m_iconView, 0, Qt::AlignVCenter);
    // Plain text shows the message as written and never renders it as markup.
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    TextStyles::apply(m_messageLabel, TextStyle::Callout);
    // The width cap makes long messages wrap instead of widening the banner.
    m_messageLabel->setMaximumWidth(420);
    layout->addWidget(m_messageLabel, 1, Qt::AlignVCenter);
    refresh();
}

void ToastBanner::setToast(const ToastMessage &toast)
{
    m_toast = toast;
    refresh();
}

QString ToastBanner::symbolName(ToastMessage::Style style)
{
    switch (style) {
    case ToastMessage::Style::success:
        return u"checkmark.circle.fill"_s;
    case ToastMessage::Style::error:
        return u"exclamationmark.triangle.fill"_s;
    case ToastMessage::Style::info:
        return u"info.circle.fill"_s;
    }
    return {};
}

QColor ToastBanner::styleColor(ToastMessage::Style style)
{
    switch (style) {
    case ToastMessage::Style::success:
        return Color::green();
    case ToastMessage::Style::error:
        return Color::red();
    case ToastMessage::Style::info:
        return Color::brandAccent();
    }
    return Color::brandAccent();
}

void ToastBanner::refresh()
{
    m_iconView->setSymbol(symbolName(m_toast.style));
    m_iconView->setColor(styleColor(m_toast.style));
    // The symbol follows the label font's height, so it scales with the Callout style.
    m_iconView->setSymbolSize(QFontMetrics(m_messageLabel->font()).height());

    // At most two lines of text.
    const QFontMetrics metrics(m_messageLabel->font());
    // Two line spacings plus 2 px; text beyond that is cut off below the second line.
    m_messageLabel->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    m_messageLabel->setText(m_toast.message);
    setAccessibleName(m_toast.message);
    // adjustSize() recomputes the banner's size from its layout after the text changes.
    adjustSize();
    update();
}

void ToastBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card is the widget minus the shadow margins; the shadow is painted into those margins.
    const QRectF card = QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins));

    // Soft shadow: a few widening, fading layers below the card.
    for (int i = shadowRadius; i > 0; i -= 2) {
        QPainterPath layer;
        // With i = 8, 6, 4, 2 there are four layers, widest first. Their corner radius grows with
        // i so the corners stay concentric. Per-layer alpha is int(9.5625 × (1 − i/10)), giving 1,
        // 3, 5 and 7, and the overlaps grow darker toward the card.
        layer.addRoundedRect(card.translated(0, shadowOffset).adjusted(-i, -i, i, i), 10 + i, 10 + i);
        painter.fillPath(
            layer, QColor(0, 0, 0, int(255 * 0.15 / (shadowRadius / 2.0) * (1.0 - qreal(i) / (shadowRadius + 2)))));
    }

    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    QColor material = palette().color(QPalette::Window);
    // Slight translucency lets a trace of the content beneath show through the card.
    material.setAlphaF(0.94f);
    painter.fillPath(shape, material);
    // The outline is the text colour at 12 % opacity, so it follows light and dark palettes.
    painter.setPen(QPen(Color::withOpacity(palette().color(QPalette::WindowText), 0.12), 1));
    painter.drawPath(shape);
}
