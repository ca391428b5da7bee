#include "FailureNotice.h"

#include "AlertAccessible.h"
#include "Color.h"
#include "Mnemonic.h"
#include "SymbolView.h"
#include "TextStyles.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

using namespace Qt::StringLiterals;

FailureNotice::FailureNotice(QWidget *parent)
    : QWidget(parent),
      m_symbol(new SymbolView(u"exclamationmark.triangle"_s, 14, errorColor(), this)),
      m_label(new QLabel(this)),
      m_button(new QPushButton(this))
{
    setObjectName(u"failureNotice"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_symbol->setSymbolSize(QFontMetrics(TextStyles::font(TextStyle::Callout)).height());
    m_symbol->setAccessibleName(u"Error"_s);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    m_label->setObjectName(u"failureText"_s);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextStyles::apply(m_label, TextStyle::Callout);
    TextStyles::setTextColor(m_label, errorColor());
    layout->addWidget(m_label, 1, Qt::AlignVCenter);
    m_button->setObjectName(u"failureAction"_s);
    m_button->setAutoDefault(false);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->hide();
    layout->addWidget(m_button, 0, Qt::AlignVCenter);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The action may clear or delete this notice.
        const std::function<void()> action = m_onAction;
        if (action)
            action();
    });
    setVisible(false);
    AlertAccessible::expose(this);
}

void FailureNotice::showFailure(const QString &text)
{
    if (text.isEmpty()) {
        clearFailure();
        return;
    }
    const bool wasShown = isVisible();
    m_text = text;
    m_label->setText(text);
    setAccessibleName(text);
    setVisible(true);
    reveal(this);
    // A notice that appears is said by Qt as shown; one already shown is said again.
    sendAlert(this, wasShown);
}

void FailureNotice::clearFailure()
{
    m_text.clear();
    m_label->clear();
    setAccessibleName(QString());
    setVisible(false);
}

void FailureNotice::setFailure(const std::optional<QString> &text)
{
    if (text && !text->isEmpty()) {
        if (*text != m_text || isHidden())
            showFailure(*text);
    } else {
        clearFailure();
    }
}

void FailureNotice::setAction(const QString &title, std::function<void()> onAction)
{
    m_onAction = std::move(onAction);
    m_button->setText(Mnemonic::escaped(title));
    m_button->setAccessibleName(title);
    m_button->setVisible(!title.isEmpty() && bool(m_onAction));
}

QPushButton *FailureNotice::actionButton() const
{
    return m_button->isHidden() ? nullptr : m_button;
}

void FailureNotice::setTextStyle(TextStyle style)
{
    TextStyles::apply(m_label, style);
    TextStyles::setTextColor(m_label, errorColor());
    m_symbol->setSymbolSize(QFontMetrics(TextStyles::font(style)).height());
}

QColor FailureNotice::errorColor()
{
    return Color::red();
}

void FailureNotice::reveal(QWidget *widget)
{
    if (!widget)
        return;
    // The widget was usually shown just now: its place is known once the layouts around it
    // have run, which happens on the way back to the event loop.
    QPointer<QWidget> target(widget);
    QTimer::singleShot(0, widget, [target] { scrollIntoView(target); });
}

void FailureNotice::scrollIntoView(QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return;
    // A layout that grows a scroll area's content posts its request to the content, then to
    // the area: settle every level before reading geometries.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget *inner = widget;
    for (QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(ancestor);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(inner))
            continue;
        area->ensureWidgetVisible(inner, 8, 8);
        inner = area;
    }
}

void FailureNotice::announce(QWidget *widget)
{
    sendAlert(widget, true);
}

void FailureNotice::sendAlert(QWidget *widget, bool sayShown)
{
    if (!widget)
        return;
    AlertAccessible::expose(widget);
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    // The AT-SPI bridge drops the alert event; the alert appearing is what a screen reader
    // on Linux hears.
    if (sayShown)
        AlertAccessible::sayShown(widget);
}

