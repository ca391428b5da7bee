#include "ContentView.h"

#include "AppContext.h"
#include "AppEvents.h"
#include "ConnectionBadge.h"
#include "FirstImportOverlay.h"
#include "PayloadBinding.h"
#include "PendingPayloadSlot.h"
#include "bridge/BackendViewModel.h"
#include "chat/ChatView.h"
#include "generation/ExploreView.h"
#include "generation/SongQueueView.h"
#include "generation/core/SongGenerationQueue.h"
#include "library/LibraryView.h"
#include "settings/SettingsView.h"
#include "shell/help/HelpView.h"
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

using namespace Qt::StringLiterals;

namespace {
constexpr int badgePadding = 8;
} // namespace

const QList<ContentView::TabInfo> &ContentView::tabInfos()
{
    static const QList<TabInfo> infos = {
        {AppTab::chat, u"Chat"_s, u"bubble.left.and.text.bubble.right"_s, u"Chat tab"_s,
         u"Open the chat interface to converse with the lyrantis"_s},
        {AppTab::explore, u"Explore"_s, u"wand.and.stars"_s, u"Explore tab"_s,
         u"Generate songs with different creative modes"_s},
        {AppTab::articles, u"Articles & Feeds"_s, u"newspaper"_s, u"Articles and Feeds tab"_s,
         u"Add RSS feeds and web articles for song inspiration"_s},
        {AppTab::queue, u"Queue"_s, u"list.number"_s, u"Queue tab, 0 pending"_s,
         u"Manage batch song generation queue"_s},
        {AppTab::library, u"Library"_s, u"music.note.list"_s, u"Library tab"_s,
         u"Browse and manage your generated songs"_s},
        {AppTab::messages, u"Text Messages"_s, u"message"_s, u"Text Messages tab"_s,
         u"Browse imported text message conversations"_s},
        {AppTab::graph, u"Graph"_s, u"circle.grid.3x3"_s, u"Knowledge Graph tab"_s,
         u"Explore people, themes, and emotions from conversations"_s},
        {AppTab::settings, u"Settings"_s, u"gearshape"_s, u"Settings tab"_s,
         u"Configure LLM providers and app settings"_s},
        {AppTab::help, u"Help"_s, u"questionmark.circle"_s, u"Help tab"_s, u"Browse help topics and documentation"_s},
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
    setObjectName(u"ContentView"_s);
    setMinimumSize(900, 600);

    // The application's own chrome (selections, focus, tab highlights) carries the brand accent.
    QPalette tinted = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        tinted.setColor(group, QPalette::Highlight, Color::brandAccent());
    setPalette(tinted);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs->setObjectName(u"mainTabs"_s);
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
        const int index = m_tabs->addTab(screen, Icons::icon(info.symbol), QString(info.title).replace(u'&', u"&&"_s));
        m_tabs->tabBar()->setAccessibleTabName(index, info.accessibilityLabel);
        m_tabs->setTabToolTip(index, info.accessibilityHint);
    }

    m_queueBadge = new QLabel(m_tabs->tabBar());
    m_queueBadge->setObjectName(u"queueBadge"_s);
    m_queueBadge->setAlignment(Qt::AlignCenter);
    QFont badgeFont = TextStyles::font(TextStyle::Caption2);
    badgeFont.setWeight(QFont::DemiBold);
    m_queueBadge->setFont(badgeFont);
    m_queueBadge->setStyleSheet(u"QLabel { background: %1; color: white; border-radius: 7px; padding: 0 5px; }"_s.arg(
        Color::brandAccent().name()));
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
                                           u"Queue tab, "_s + QString::number(count) + u" pending"_s);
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
        if (m_badge->size() != size
            || m_badge->pos() != QPoint(width() - badgePadding - size.width(), height() - badgePadding - size.height()))
            placeOverlays();
    }
    return QWidget::eventFilter(watched, event);
}
