#include "FocusRing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QPainter>
#include <QTabBar>
#include <QWidget>

namespace {

constexpr int ringWidth = 2;

FocusRing *instance = nullptr;

// The drawing: a rounded band along its own edge.
class RingView : public QWidget
{
public:
    explicit RingView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, ringWidth));
        const qreal inset = ringWidth / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 4, 4);
    }
};

} // namespace

FocusRing::FocusRing(QObject *parent) : QObject(parent) { }

void FocusRing::install()
{
    if (instance || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    instance = new FocusRing(qApp);
    qApp->installEventFilter(instance);
}

QWidget *FocusRing::ringedWidget()
{
    return instance && instance->m_ring && instance->m_ring->isVisible() ? instance->m_target.data() : nullptr;
}

QWidget *FocusRing::ringWidget()
{
    return ringedWidget() ? instance->m_ring.data() : nullptr;
}

void FocusRing::ring(QWidget *widget)
{
    if (auto *tabs = qobject_cast<QTabBar *>(m_target.data()))
        disconnect(tabs, &QTabBar::currentChanged, this, &FocusRing::place);
    m_target = widget && !widget->isWindow() ? widget : nullptr;
    // A tab bar is ringed round its current tab, which the arrow keys move.
    if (auto *tabs = qobject_cast<QTabBar *>(m_target.data()))
        connect(tabs, &QTabBar::currentChanged, this, &FocusRing::place);
    place();
}

void FocusRing::place()
{
    QWidget *parent = m_target ? m_target->parentWidget() : nullptr;
    if (!parent || !m_target->isVisible()) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    if (!m_ring)
        m_ring = new RingView(parent);
    else if (m_ring->parentWidget() != parent)
        m_ring->setParent(parent);
    auto *view = static_cast<RingView *>(m_ring.data());
    view->color = m_target->palette().color(QPalette::Active, QPalette::Highlight);
    // Outside the widget (or its current tab), cut to what its parent shows.
    QRect target = m_target->geometry();
    if (auto *tabs = qobject_cast<QTabBar *>(m_target.data()); tabs && tabs->currentIndex() >= 0)
        target = tabs->tabRect(tabs->currentIndex()).translated(tabs->pos()) & target;
    const QRect around = target.adjusted(-ringWidth, -ringWidth, ringWidth, ringWidth) & parent->rect();
    view->setGeometry(around);
    view->show();
    view->raise();
    view->update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // Only widgets are ringed, and the widget taking the focus is the application's focus
        // widget by now. `watched` is compared, never called: focus also reaches items of other
        // toolkits (the web view's scene items), whose classes carry no type information.
        if (QWidget *widget = QApplication::focusWidget(); widget && static_cast<QObject *>(widget) == watched) {
            // The field inside a combo box or spin box is ringed as the whole.
            if (QWidget *parent = widget->parentWidget(); parent && parent->focusProxy() == widget
                && (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent)))
                widget = parent;
            switch (static_cast<QFocusEvent *>(event)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                ring(widget);
                break;
            case Qt::ActiveWindowFocusReason:
                // Back in its window, the ringed widget keeps its ring.
                if (widget != m_target)
                    ring(nullptr);
                break;
            default:
                ring(nullptr);
                break;
            }
        }
        break;
    case QEvent::FocusOut:
        if (watched == m_target) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Leaving the window keeps the ring for the return; anything else moves or drops it.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                ring(nullptr);
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        if (watched == m_target)
            place();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
