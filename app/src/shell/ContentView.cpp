#include "ContentView.h"

#include "AppContext.h"
#include "AppEvents.h"
#include "ConnectionBadge.h"
#include "FirstImportOverlay.h"
#include "HelpView.h"
#include "PayloadBinding.h"
#include "PendingPayloadSlot.h"
#include "bridge/BackendViewModel.h"
#include "chat/ChatView.h"
#include "generation/ExploreView.h"
#include "generation/SongQueueView.h"
#include "generation/core/SongGenerationQueue.h"
#include "library/LibraryView.h"
#include "settings/SettingsView.h"
#include "sources/ConversationBrowserView.h"
#include "sources/GraphView.h"
#include "sources/SourcesView.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"
#include "ui/ToastBanner.h"
#include "ui/ToastModifier.h"

#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr int badgePadding = 8;
} // namespace

const QList<ContentView::TabInfo> &ContentView::tabInfos()
{
    static const QList<TabInfo> infos = {
        {AppTab::chat, QStringLiteral("Chat"), QStringLiteral("bubble.left.and.text.bubble.right"),
         QStringLiteral("Chat tab"), QStringLiteral("Open the chat interface to converse with the lyrantis")},
        {AppTab::explore, QStringLiteral("Explore"), QStringLiteral("wand.and.stars"), QStringLiteral("Explore tab"),
         QStringLiteral("Generate songs with different creative modes")},
        {AppTab::articles, QStringLiteral("Articles & Feeds"), QStringLiteral("newspaper"),
         QStringLiteral("Articles and Feeds tab"), QStringLiteral("Add RSS feeds and web articles for song inspiration")},
        {AppTab::queue, QStringLiteral("Queue"), QStringLiteral("list.number"), QStringLiteral("Queue tab, 0 pending"),
         QStringLiteral("Manage batch song generation queue")},
        {AppTab::library, QStringLiteral("Library"), QStringLiteral("music.note.list"), QStringLiteral("Library tab"),
         QStringLiteral("Browse and manage your generated songs")},
        {AppTab::messages, QStringLiteral("Text Messages"), QStringLiteral("message"),
         QStringLiteral("Text Messages tab"), QStringLiteral("Browse imported text message conversations")},
        {AppTab::graph, QStringLiteral("Graph"), QStringLiteral("circle.grid.3x3"),
         QStringLiteral("Knowledge Graph tab"), QStringLiteral("Explore people, themes, and emotions from conversations")},
        {AppTab::settings, QStringLiteral("Settings"), QStringLiteral("gearshape"), QStringLiteral("Settings tab"),
         QStringLiteral("Configure LLM providers and app settings")},
        {AppTab::help, QStringLiteral("Help"), QStringLiteral("questionmark.circle"), QStringLiteral("Help tab"),
         QStringLiteral("Browse help topics and documentation")},
    };
    return infos;
}

ContentView::ContentView(AppContext *context, int selectedTab, QWidget *parent)
    : QWidget(parent),
      m_context(context),
      m_selectedTab(selectedTab),
      m_slot(new PendingPayloadSlot(this)),
      m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("ContentView"));
    setMinimumSize(900, 600);

    // The application's own chrome (selections, focus, tab highlights) carries the brand accent.
    QPalette tinted = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        tinted.setColor(group, QPalette::Highlight, Color::brandAccent());
    setPalette(tinted);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs->setObjectName(QStringLiteral("mainTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(true);
    layout->addWidget(m_tabs);

    // Every screen is made now, so a payload sent to a tab never shown yet is still read.
    BackendViewModel *backend = context->backend();
    m_chat = new ChatView(context, m_slot->binding(AppTab::chat));
    m_explore = new ExploreView(context, m_slot->binding(AppTab::explore));
    m_messages = new ConversationBrowserView(context, m_slot->binding(AppTab::messages), [](const QString &name) {
        TabNavigationPayload payload;
        payload.person = name;
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::explore, payload});
    });
    m_graph = new GraphView(context, m_slot->binding(AppTab::graph));
    const QList<QWidget *> screens = {
        m_chat,
        m_explore,
        new SourcesView(context),
        new SongQueueView(context),
        new LibraryView(context),
        m_messages,
        m_graph,
        new SettingsView(context),
        new HelpView,
    };
    for (const TabInfo &info : tabInfos()) {
        QWidget *screen = screens.at(int(info.tab));
        // A single "&" in a tab title would mark a mnemonic.
        const int index = m_tabs->addTab(screen, Icons::icon(info.symbol), QString(info.title).replace(u'&', QStringLiteral("&&")));
        m_tabs->tabBar()->setAccessibleTabName(index, info.accessibilityLabel);
        m_tabs->setTabToolTip(index, info.accessibilityHint);
    }

    m_queueBadge = new QLabel(m_tabs->tabBar());
    m_queueBadge->setObjectName(QStringLiteral("queueBadge"));
    m_queueBadge->setAlignment(Qt::AlignCenter);
    QFont badgeFont = TextStyles::font(TextStyle::Caption2);
    badgeFont.setWeight(QFont::DemiBold);
    m_queueBadge->setFont(badgeFont);
    m_queueBadge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 7px; padding: 0 5px; }")
                                    .arg(Color::brandAccent().name()));
    m_queueBadge->setMinimumSize(14, 14);
    m_tabs->tabBar()->setTabButton(int(AppTab::queue), QTabBar::RightSide, m_queueBadge);
    if (SongGenerationQueue *queue = context->songQueue())
        connect(queue, &SongGenerationQueue::activePendingCountChanged, this, &ContentView::refreshQueueBadge);
    refreshQueueBadge();

    if (AppTabs::fromRawValue(m_selectedTab))
        m_tabs->setCurrentIndex(m_selectedTab);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            setSelectedTab(index);
    });

    m_overlay = new FirstImportOverlay(backend, this);
    m_badge = new ConnectionBadge(backend, this);
    m_badge->installEventFilter(this);
    m_toast = new ToastModifier(this);
    placeOverlays();

    connect(AppEvents::instance(), &AppEvents::switchToTab, this, &ContentView::receiveSwitchToTab);
}

QWidget *ContentView::screen(AppTab tab) const
{
    return m_tabs->widget(int(tab));
}

void ContentView::setSelectedTab(int tab)
{
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    if (AppTabs::fromRawValue(tab))
        m_tabs->setCurrentIndex(tab);
    Q_EMIT selectedTabChanged(tab);
}

void ContentView::receiveSwitchToTab(const QVariant &object)
{
    if (object.metaType() == QMetaType::fromType<TabSwitchRequest>()) {
        const auto request = object.value<TabSwitchRequest>();
        m_slot->fill(request.payload, request.tab);
        setSelectedTab(int(request.tab));
    } else if (object.metaType() == QMetaType::fromType<int>()) {
        setSelectedTab(object.toInt());
    }
}

std::optional<ToastMessage> ContentView::toast() const
{
    return m_toast->toast();
}

void ContentView::setToast(const std::optional<ToastMessage> &toast)
{
    m_toast->setToast(toast);
}

void ContentView::refreshQueueBadge()
{
    const int count = m_context && m_context->songQueue() ? m_context->songQueue()->activePendingCount() : 0;
    m_queueBadge->setText(count > 0 ? QString::number(count) : QString());
    m_queueBadge->setVisible(count > 0);
    m_queueBadge->adjustSize();
    m_tabs->tabBar()->setAccessibleTabName(int(AppTab::queue),
                                           QStringLiteral("Queue tab, ") + QString::number(count) + QStringLiteral(" pending"));
}

void ContentView::placeOverlays()
{
    m_overlay->setGeometry(rect());
    m_badge->adjustSize();
    const QSize size = m_badge->sizeHint().expandedTo(m_badge->minimumSizeHint());
    m_badge->setGeometry(width() - badgePadding - size.width(), height() - badgePadding - size.height(), size.width(),
                         size.height());
    // Back to front: the tabs, the first-import overlay, the badge, the toast.
    m_overlay->raise();
    m_badge->raise();
    if (QWidget *banner = m_toast->banner())
        banner->raise();
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_badge && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        const QSize size = m_badge->sizeHint();
        if (m_badge->size() != size || m_badge->pos() != QPoint(width() - badgePadding - size.width(),
                                                                height() - badgePadding - size.height()))
            placeOverlays();
    }
    return QWidget::eventFilter(watched, event);
}
