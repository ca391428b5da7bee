/*
 * Builds an inline hint row from a symbol view, a wrapping message label and an action button laid
 * out side by side, with a rounded background tinted in the brand accent. The constructor creates
 * the three child widgets and then runs the three update helpers to bring them in line with the
 * stored icon, message, action and callback. Each setter changes its field and reruns only the
 * helpers that read that field. The button and the accessible name both treat the action as
 * present only when a title and a callback are both set.
 */
#include "InfoBanner.h"

#include "Color.h"
#include "Mnemonic.h"
#include "SymbolView.h"
#include "TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

using namespace Qt::StringLiterals;

// Passes no action and an empty callback, so the button starts hidden.
InfoBanner::InfoBanner(const QString &icon, const QString &message, QWidget *parent)
    : InfoBanner(icon, message, std::nullopt, {}, parent)
{ }

InfoBanner::InfoBanner(const QString &icon, const QString &message, const std::optional<QString> &action,
                       std::function<void()> onAction, QWidget *parent)
    : QWidget(parent),
      m_icon(icon),
      m_message(message),
      m_action(action),
      m_onAction(std::move(onAction)),
      m_iconView(new SymbolView(icon, 16, Color::brandAccent(), this)),
      m_messageLabel(new QLabel(this)),
      m_button(new QPushButton(this))
{
    // A Maximum vertical policy with height-for-width lets the wrapped message decide the row's
    // height at its current width, without the row stretching taller.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    m_iconView->setObjectName(u"infoBannerIcon"_s);
    layout->addWidget(m_iconView, 0, Qt::AlignVCenter);

    m_messageLabel->setObjectName(u"infoBannerMessage"_s);
    // Plain text makes markup in the message appear literally.
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setText(m_message);
    TextStyles::apply(m_messageLabel, TextStyle::Callout, TextForeground::Secondary);
    m_messageLabel->setWordWrap(true);
    layout->addWidget(m_messageLabel, 1, Qt::AlignVCenter);

    m_button->setObjectName(u"infoBannerAction"_s);
    m_button->setFont(TextStyles::font(TextStyle::Callout));
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The guard matters because calling an empty std::function throws std::bad_function_call.
        if (m_onAction)
            m_onAction();
    });

    // These run after all the children exist, because each helper touches them.
    updateIcon();
    updateButton();
    updateAccessibility();
}

void InfoBanner::setIcon(const QString &icon)
{
    m_icon = icon;
    updateIcon();
}

void InfoBanner::setMessage(const QString &message)
{
    // An unchanged message skips relabelling and the accessible-name update.
    if (message == m_message)
        return;
    m_message = message;
    m_messageLabel->setText(message);
    updateAccessibility();
}

void InfoBanner::setAction(const std::optional<QString> &action)
{
    m_action = action;
    updateButton();
    updateAccessibility();
}

void InfoBanner::setOnAction(std::function<void()> onAction)
{
    m_onAction = std::move(onAction);
    updateButton();
    updateAccessibility();
}

QPushButton *InfoBanner::actionButton() const
{
    // isHidden checks only the button's own flag, so the answer is right even before the banner
    // itself is shown.
    return m_button->isHidden() ? nullptr : m_button;
}

void InfoBanner::updateIcon()
{
    m_iconView->setSymbol(m_icon);
    // The symbol takes the line height of the Body font, which replaces the 16 given at
    // construction. For example, a 17-pixel Body line gives a 17-pixel symbol.
    m_iconView->setSymbolSize(QFontMetrics(TextStyles::font(TextStyle::Body)).height());
}

void InfoBanner::updateButton()
{
    const bool shown = m_action.has_value() && bool(m_onAction);
    // The escaped title shows every "&" literally, and the accessible name gets the raw text. A
    // title is set even while the button stays hidden for lack of a callback.
    m_button->setText(Mnemonic::escaped(m_action.value_or(QString())));
    m_button->setAccessibleName(m_action.value_or(QString()));
    m_button->setVisible(shown);
}

void InfoBanner::updateAccessibility()
{
    // One element that reads the texts of its children.
    QString name = m_message;
    // The action is appended only when the button is shown. For example, message "No files" with
    // action "Add" reads "No files, Add".
    if (m_action && m_onAction)
        name += u", "_s + *m_action;
    setAccessibleName(name);
}

void InfoBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    // Fills the whole widget rectangle with radius-10 corners at 8% of the brand accent, with no
    // border.
    painter.fillPath(shape, Color::withOpacity(Color::brandAccent(), 0.08));
}

void InfoBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Reruns the icon sizing after a font change.
    if (event->type() == QEvent::FontChange)
        updateIcon();
}
