#include "GraphWebCanvas.h"

#include "GraphChannelEndpoint.h"
#include "GraphRequestGuard.h"
#include "GraphWebPage.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QQuickWidget>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

// Outside any namespace: the resource initialiser is declared where this is called.
static void registerGraphResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(graph);
        return true;
    }();
    Q_UNUSED(registered)
}

GraphWebCanvas::GraphWebCanvas(const Hooks &hooks, QWidget *parent)
    : GraphCanvas(parent), m_profile(new QWebEngineProfile), m_guard(new GraphRequestGuard(m_profile))
{
    setObjectName(u"graphCanvas"_s);
    registerGraphResources();
    m_profile->setUrlRequestInterceptor(m_guard);
    QWebEngineSettings *settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);

    m_page = new GraphWebPage(m_profile, pageUrl());
    m_page->setBackgroundColor(Qt::transparent);
    m_channel = new QWebChannel(m_page);
    m_endpoint = new GraphChannelEndpoint(hooks.onMessage, m_channel);
    m_channel->registerObject(u"graphBridge"_s, m_endpoint);
    m_page->setWebChannel(m_channel);
    if (hooks.onLoaded)
        connect(m_page, &QWebEnginePage::loadFinished, this, hooks.onLoaded);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(u"graphWebView"_s);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setAcceptDrops(false);
    m_view->setPage(m_page);
    m_view->setAccessibleName(u"Knowledge graph"_s);
    // Tab leaves the page (it has nothing to tab through); the key goes to the view's inner
    // widget, made when the page first shows.
    m_view->installEventFilter(this);
    for (QWidget *child : m_view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        child->installEventFilter(this);
        hideOffscreenFrame(child);
    }
    layout->addWidget(m_view);
    m_page->load(pageUrl());
}

GraphWebCanvas::~GraphWebCanvas()
{
    // The page goes before its profile.
    delete m_view;
    delete m_page;
    delete m_profile;
}

bool GraphWebCanvas::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded && watched == m_view) {
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType()) {
            child->installEventFilter(this);
            // The inner widget is the stop the focus lands on: it carries the canvas's name.
            static_cast<QWidget *>(child)->setAccessibleName(m_view->accessibleName());
            // Made after the widgets around the canvas, the page's widget would come last on
            // Tab: once it is set up, it goes where the canvas shows.
            QTimer::singleShot(0, child, [this, widget = static_cast<QWidget *>(child)] {
                hideOffscreenFrame(widget);
                placeInFocusChain(widget);
            });
        }
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::ShiftModifier;
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && others == Qt::NoModifier) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            // Step from this canvas so the view's own children are not the next stop.
            QWidget *next = forward ? nextInFocusChain() : previousInFocusChain();
            while (next && next != this
                   && (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() || !next->isEnabled()
                       || isAncestorOf(next)))
                next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
            if (next && next != this)
                next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return GraphCanvas::eventFilter(watched, event);
}

void GraphWebCanvas::placeInFocusChain(QWidget *inner)
{
    if (inner->focusPolicy() == Qt::NoFocus)
        return;
    QWidget *before = previousInFocusChain();
    while (before && before != this && (before->focusPolicy() == Qt::NoFocus || isAncestorOf(before)))
        before = before->previousInFocusChain();
    if (before && before != this && before->window() == window())
        QWidget::setTabOrder(before, inner);
}

void GraphWebCanvas::hideOffscreenFrame(QWidget *inner)
{
    // The view's inner widget draws the page through a window of its own that never shows on
    // screen; a screen reader would list that window among the application's windows, which
    // leave popups out. Only that window is marked so.
    auto *quick = qobject_cast<QQuickWidget *>(inner);
    QQuickWindow *frame = quick ? quick->quickWindow() : nullptr;
    if (frame && frame->type() != Qt::Popup)
        frame->setFlags(frame->flags() | Qt::Popup);
}

void GraphWebCanvas::runScript(const QString &script, std::function<void(const QVariant &result)> done)
{
    m_page->runJavaScript(script, std::move(done));
}
