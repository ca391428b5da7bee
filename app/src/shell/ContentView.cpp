#include "ContentView.h"

#include "AppContext.h"
#include "AppEvents.h"
#include "ConnectionBadge.h"
#include "FirstImportOverlay.h"
#include "PayloadBinding.h"
#include "PendingPayloadSlot.h"
#include "ScreenRegistry.h"
#include "bridge/BackendViewModel.h"
#include "generation/core/SongGenerationQueue.h"
#include "library/LibraryView.h"
#include "ui/Color.h"
#include "ui/FocusChain.h"
#include "ui/Icons.h"
#include "ui/Mnemonic.h"
#include "ui/TextStyles.h"
#include "ui/ToastBanner.h"
#include "ui/ToastModifier.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int badgePadding = 8;
// After the window's first frame and the backend's start: the Library's first opening draws
// its many rows from font and symbol caches readied by then.
constexpr int libraryWarmUpDelayMs = 1500;

// The row under the tabs, parted from them by a hairline.
class StatusRow : public QWidget
{
public:
    explicit StatusRow(QWidget *parent) : QWidget(parent) { setObjectName(u"statusRow"_s); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), Color::withOpacity(palette().color(QPalette::WindowText), 0.1));
    }
};

} // namespace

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
    layout->setSpacing(0);
    m_tabs->setObjectName(u"mainTabs"_s);
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(true);
    layout->addWidget(m_tabs, 1);

    // A screen is made when its tab is first shown. A payload sent to a tab whose screen was
    // not made yet makes it first, so the screen hears of the payload as if it had been there:
    // this runs before any tab's view of the slot hears of the change.
    connect(m_slot, &PendingPayloadSlot::changed, this, [this] {
        if (const std::optional<AppTab> target = m_slot->target())
            screen(*target);
    });
    BackendViewModel *backend = context->backend();
    m_services.backend = backend;
    m_services.songQueue = context->songQueue();
    m_services.contactResolver = context->contactResolver();
    m_services.updateChecker = context->updateChecker();
    m_services.settings = context->settings();
    m_services.chatStore = context->chatStore();
    m_services.openSongWindow = [owner = m_context](const QString &songId) {
        if (owner)
            owner->openSongWindow(songId);
    };
    m_services.postSwitchToTab = [](const TabSwitchRequest &request) { AppEvents::postSwitchToTab(request); };
    for (const ScreenRegistry::Entry &entry : ScreenRegistry::entries()) {
        m_bindings.append(m_slot->binding(entry.tab));
        m_screens.append(nullptr);
        // The tab's page, which holds the screen once made.
        auto *page = new QWidget;
        page->setObjectName(u"tabPage"_s);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        // A single "&" in a tab title would mark a mnemonic.
        const int index = m_tabs->addTab(page, Icons::icon(entry.symbol), Mnemonic::escaped(entry.title));
        m_tabs->tabBar()->setAccessibleTabName(index, entry.accessibilityLabel);
        m_tabs->setTabToolTip(index, entry.accessibilityHint);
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
    m_tabs->tabBar()->setTabButton(ScreenRegistry::indexOf(AppTab::queue), QTabBar::RightSide, m_queueBadge);
    if (SongGenerationQueue *queue = context->songQueue())
        connect(queue, &SongGenerationQueue::activePendingCountChanged, this, &ContentView::refreshQueueBadge);
    refreshQueueBadge();

    if (const std::optional<AppTab> tab = AppTabs::fromRawValue(m_selectedTab))
        m_tabs->setCurrentIndex(ScreenRegistry::indexOf(*tab));
    makeScreen(m_tabs->currentIndex());
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        makeScreen(index);
        focusIntoScreen(index);
        if (index >= 0 && index < ScreenRegistry::entries().size())
            setSelectedTab(AppTabs::rawValue(ScreenRegistry::entries().at(index).tab));
    });

    // Below the tabs, a row of its own for the connection badge (bottom-right corner) and the
    // toast (centred): neither ever lies over a screen's controls or text.
    m_statusRow = new StatusRow(this);
    auto *row = new QHBoxLayout(m_statusRow);
    row->setContentsMargins(badgePadding, badgePadding, badgePadding, badgePadding);
    row->setSpacing(badgePadding);
    row->addStretch(1);
    row->addStretch(1);
    m_badge = new ConnectionBadge(backend, m_statusRow);
    row->addWidget(m_badge, 0, Qt::AlignRight | Qt::AlignBottom);
    layout->addWidget(m_statusRow);
    m_toast = new ToastModifier(this, row, 1);

    m_overlay = new FirstImportOverlay(backend, this);
    placeOverlay();

    connect(AppEvents::instance(), &AppEvents::switchToTab, this, &ContentView::receiveSwitchToTab);

    QTimer::singleShot(libraryWarmUpDelayMs, this, [this] {
        if (!hasScreen(AppTab::library))
            LibraryView::warmUp(font());
    });
}

QWidget *ContentView::screen(AppTab tab) const
{
    // Making a screen on demand changes what the view shows, not what it is.
    return const_cast<ContentView *>(this)->makeScreen(ScreenRegistry::indexOf(tab));
}

bool ContentView::hasScreen(AppTab tab) const
{
    const int index = ScreenRegistry::indexOf(tab);
    return index >= 0 && m_screens.at(index);
}

QWidget *ContentView::makeScreen(int index)
{
    if (index < 0 || index >= m_screens.size())
        return nullptr;
    if (QWidget *made = m_screens.at(index))
        return made;
    QWidget *page = m_tabs->widget(index);
    ScreenRegistry::Services services = m_services;
    services.payload = m_bindings.at(index);
    QWidget *made = ScreenRegistry::entries().at(index).makeScreen(services);
    m_screens[index] = made;
    page->layout()->addWidget(made);
    // On a page already shown the screen shows at once, in its place.
    if (page->isVisible()) {
        page->layout()->activate();
        made->show();
    }
    return made;
}

void ContentView::focusIntoScreen(int index)
{
    // A page the focus fell on (its screen was not made yet, or kept no focus of its own) is
    // no stop: the focus goes on to the screen's first control.
    QWidget *page = m_tabs->widget(index);
    if (!page || QApplication::focusWidget() != page)
        return;
    const QList<QWidget *> stops = FocusChain::stopsOf(page);
    for (QWidget *stop : stops) {
        if (stop != page && (stop->focusPolicy() & Qt::TabFocus) && stop->isVisibleTo(page) && stop->isEnabled()) {
            stop->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // A screen with nothing to focus yet: the focus stays with the tabs.
    m_tabs->tabBar()->setFocus(Qt::TabFocusReason);
}

void ContentView::setSelectedTab(int tab)
{
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    if (const std::optional<AppTab> known = AppTabs::fromRawValue(tab))
        m_tabs->setCurrentIndex(ScreenRegistry::indexOf(*known));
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
    // The tab's width counts the badge's size when the bar lays its tabs out: lay them out
    // again, so a wider count widens the tab rather than covering its title.
    QTabBar *bar = m_tabs->tabBar();
    const int queueIndex = ScreenRegistry::indexOf(AppTab::queue);
    bar->setTabText(queueIndex, bar->tabText(queueIndex));
    bar->setAccessibleTabName(ScreenRegistry::indexOf(AppTab::queue),
                                           u"Queue tab, "_s + QString::number(count) + u" pending"_s);
}

void ContentView::placeOverlay()
{
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}
