/*
 * Shows the backend's connection state as a small rounded badge: a coloured dot and a status line,
 * a provider line while connected, and one shortened error line while disconnected. The
 * constructor builds the labels once and connects three backend change signals to refresh(). Each
 * refresh rereads the whole state and sets every label's text and visibility. The dot paints from
 * dotColor(), which reads the flag that refresh() stores. A missing or deleted backend reads as
 * disconnected, with no provider or error shown.
 */
#include "ConnectionBadge.h"

#include "bridge/BackendViewModel.h"
#include "bridge/records/BackendStatus.h"
#include "ui/Color.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The dot has no colour of its own: each paint asks the owning badge, so refresh() only has to
// schedule a repaint.
class StatusDot : public QWidget
{
public:
    explicit StatusDot(ConnectionBadge *badge) : QWidget(badge), m_badge(badge) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_badge->dotColor());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    ConnectionBadge *m_badge;
};

} // namespace

ConnectionBadge::ConnectionBadge(BackendViewModel *backend, QWidget *parent)
    : QWidget(parent),
      m_backend(backend),
      m_dot(new StatusDot(this)),
      m_statusLabel(new QLabel(this)),
      m_providerLabel(new QLabel(this)),
      m_errorLabel(new QLabel(this))
{
    setObjectName(u"connectionBadge"_s);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(2);

    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addStretch(1);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_statusLabel->setObjectName(u"connectionStatusText"_s);
    TextStyles::apply(m_statusLabel, TextStyle::Caption2, TextForeground::Secondary);
    row->addWidget(m_statusLabel);
    column->addLayout(row);

    m_providerLabel->setObjectName(u"connectionProviderText"_s);
    m_providerLabel->setTextFormat(Qt::PlainText);
    TextStyles::apply(m_providerLabel, TextStyle::Caption2, TextForeground::Tertiary);
    column->addWidget(m_providerLabel, 0, Qt::AlignRight);

    m_errorLabel->setObjectName(u"connectionErrorText"_s);
    m_errorLabel->setTextFormat(Qt::PlainText);
    TextStyles::apply(m_errorLabel, TextStyle::Caption2);
    TextStyles::setTextColor(m_errorLabel, Color::withOpacity(Color::red(), 0.8));
    m_errorLabel->setMaximumWidth(maximumErrorWidth);
    column->addWidget(m_errorLabel, 0, Qt::AlignRight);

    // With no backend nothing is connected, and the single refresh below leaves the badge showing
    // Disconnected with no error line.
    if (backend) {
        connect(backend, &BackendViewModel::isConnectedChanged, this, &ConnectionBadge::refresh);
        connect(backend, &BackendViewModel::statusChanged, this, &ConnectionBadge::refresh);
        connect(backend, &BackendViewModel::errorMessageChanged, this, &ConnectionBadge::refresh);
    }
    refresh();
}

QColor ConnectionBadge::dotColor() const
{
    return m_connected ? Color::green() : Color::red();
}

void ConnectionBadge::refresh()
{
    // m_backend is a QPointer, so a backend deleted after construction counts as disconnected
    // instead of being dereferenced.
    m_connected = m_backend && m_backend->isConnected();
    const std::optional<BackendStatus> status = m_backend ? m_backend->status() : std::nullopt;
    const std::optional<QString> error = m_backend ? m_backend->errorMessage() : std::nullopt;

    m_statusLabel->setText(m_connected ? u"Backend Connected"_s : u"Backend Disconnected"_s);

    const bool showProvider = m_connected && status.has_value();
    m_providerLabel->setText(showProvider ? u"LLM: "_s + status->provider : QString());
    m_providerLabel->setVisible(showProvider);

    const bool showError = !m_connected && error.has_value();
    if (showError) {
        const QFontMetrics metrics(m_errorLabel->font());
        // The copy leaves the backend's string untouched. Newlines become spaces so the label
        // stays on one line, then the text is cut with an ellipsis to fit maximumErrorWidth (250)
        // pixels in the label's own font.
        const QString oneLine = QString(*error).replace(u'\n', u' ');
        m_errorLabel->setText(metrics.elidedText(oneLine, Qt::ElideRight, maximumErrorWidth));
    } else {
        m_errorLabel->clear();
    }
    m_errorLabel->setVisible(showError);

    // One element for assistive technology.
    QString name = u"Backend status: "_s;
    if (m_connected)
        name += u"Connected, provider "_s + (status ? status->provider : u"unknown"_s);
    else
        name += u"Disconnected"_s;
    setAccessibleName(name);

    // The dot cannot notice a change of m_connected by itself, so it is repainted here. adjustSize
    // follows the provider and error lines being shown or hidden.
    m_dot->update();
    adjustSize();
}

void ConnectionBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the 1-pixel border stroke on pixel centres, so it is drawn sharp
    // and not clipped at the widget's edge. The fill is the window colour at 90% opacity.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.9f);
    painter.fillPath(shape, material);
    painter.setPen(QPen(Color::withOpacity(palette().color(QPalette::WindowText), 0.1), 1));
    painter.drawPath(shape);
}
