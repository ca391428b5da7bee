/*
 * Covers the parent with a dimmed scrim and a centred card (spinner, title, progress message,
 * progress bar) while shouldShow() holds, fading in and out over 300 ms through an opacity effect.
 * Backend signals drive two paths. refresh() decides whether the overlay is presented and starts
 * the fade. refreshProgress() updates the message, the bar and the card's accessible name.
 * m_presented records the target state, and the fade's finished handler hides the widget only when
 * that target is hidden.
 */
#include "FirstImportOverlay.h"

#include "bridge/BackendViewModel.h"
#include "bridge/records/BackendStatus.h"
#include "ui/Color.h"
#include "ui/ProgressSpinner.h"
#include "ui/TextStyles.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr int fadeMilliseconds = 300;

// Paints the card as a 16-point rounded rectangle and fills only inside that shape, so the corners
// show the scrim behind.
class OverlayCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(shape, QColor(40, 40, 46, 200)); // a dark, slightly see-through material
    }
};

} // namespace

FirstImportOverlay::FirstImportOverlay(BackendViewModel *backend, QWidget *parent)
    : QWidget(parent),
      m_backend(backend),
      m_card(new OverlayCard(this)),
      m_message(new QLabel(m_card)),
      m_progress(new QProgressBar(m_card)),
      m_opacity(new QGraphicsOpacityEffect(this)),
      m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
{
    setObjectName(u"firstImportOverlay"_s);
    setGraphicsEffect(m_opacity);
    m_opacity->setOpacity(0.0);
    m_fade->setDuration(fadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    // A fade that ends with m_presented false hides the widget, so the transparent overlay no
    // longer receives mouse events over the window.
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (!m_presented)
            hide();
    });

    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(m_card, 0, Qt::AlignCenter);
    outer->addStretch(1);

    m_card->setObjectName(u"firstImportCard"_s);
    auto *stack = new QVBoxLayout(m_card);
    stack->setContentsMargins(32, 32, 32, 32);
    stack->setSpacing(16);

    auto *spinner = new ProgressSpinner(ProgressSpinner::Size::large, m_card);
    spinner->setColor(Qt::white);
    stack->addWidget(spinner, 0, Qt::AlignHCenter);

    auto *title = new QLabel(u"Importing conversations..."_s, m_card);
    TextStyles::apply(title, TextStyle::Headline);
    TextStyles::setTextColor(title, Qt::white);
    stack->addWidget(title, 0, Qt::AlignHCenter);

    m_message->setObjectName(u"firstImportMessage"_s);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setMaximumWidth(360);
    TextStyles::apply(m_message, TextStyle::Callout);
    TextStyles::setTextColor(m_message, QColor(255, 255, 255, 204));
    stack->addWidget(m_message, 0, Qt::AlignHCenter);

    m_progress->setObjectName(u"firstImportProgress"_s);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(200);
    m_progress->setMaximumHeight(6);
    m_progress->setStyleSheet(u"QProgressBar { background: rgba(255,255,255,60); border: none; border-radius: 3px; }"
                              "QProgressBar::chunk { background: white; border-radius: 3px; }"_s);
    stack->addWidget(m_progress, 0, Qt::AlignHCenter);

    if (backend) {
        for (auto signal : {&BackendViewModel::isAutoIngestingChanged, &BackendViewModel::isConnectedChanged,
                            &BackendViewModel::statusChanged})
            connect(backend, signal, this, &FirstImportOverlay::refresh);
        connect(backend, &BackendViewModel::progressMessageChanged, this, &FirstImportOverlay::refreshProgress);
        connect(backend, &BackendViewModel::progressPercentChanged, this, &FirstImportOverlay::refreshProgress);
    }
    // The overlay starts hidden, at opacity 0, with m_presented false. The refresh below therefore
    // acts only when the overlay must show, and then fades in from fully transparent.
    hide();
    refreshProgress();
    refresh();
}

bool FirstImportOverlay::shouldShow(const BackendViewModel *backend)
{
    return backend && backend->isAutoIngesting() && backend->isConnected() && backend->status().has_value()
        && !backend->status()->hasData;
}

QString FirstImportOverlay::accessibilityLabel(double percent)
{
    // A percent that is not a number in range reads as 0.
    qint64 whole = 0;
    // The range check keeps the conversion to qint64 defined. Inside the range the cast truncates
    // toward zero, so 42.9 reads as 42 and -3.7 as -3.
    if (std::isfinite(percent) && percent > double(std::numeric_limits<qint64>::min())
        && percent < double(std::numeric_limits<qint64>::max()))
        whole = qint64(percent);
    return u"Importing conversations, "_s + QString::number(whole) + u" percent complete"_s;
}

void FirstImportOverlay::refresh()
{
    const bool show = shouldShow(m_backend);
    // Only a change of target restarts the fade, so repeated signals reporting the same state
    // leave a running animation alone.
    if (show == m_presented)
        return;
    m_presented = show;
    m_fade->stop();
    // Starting from the current opacity lets a reversal mid-fade continue from where it is, for
    // example from 0.4 back down to 0, without a jump.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(show ? 1.0 : 0.0);
    if (show) {
        // The geometry is matched to the parent before showing, so the scrim covers the whole
        // window even if the parent was resized while the overlay was hidden.
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        QWidget::show();
    }
    m_fade->start();
}

void FirstImportOverlay::refreshProgress()
{
    const QString message = m_backend ? m_backend->progressMessage() : QString();
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    const double percent = m_backend ? m_backend->progressPercent() : 0.0;
    // The bar takes a clamped whole value: 150 shows 100, and -5 or NaN shows 0. The accessible
    // label is built from the raw percent.
    const double bounded = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0;
    m_progress->setValue(int(bounded));
    m_card->setAccessibleName(accessibilityLabel(percent));
}

void FirstImportOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}
