/*
 * Shows and edits the user's content sources in a splitter. The scrolling left pane holds a
 * quick-add box for URLs and pasted text, chips for default feeds that can be ticked and added
 * together, the active source list with per-row pause, edit and remove, and article totals; the
 * right panel switches to a progress view while a URL is added or a refresh runs. The constructor
 * builds the widgets and wires backend change signals to the refresh methods, which read the
 * backend's current state and repaint. Apart from the backend, the view keeps only its running
 * flags, the feed selection, the per-source refresh failures and the ids being toggled. Each user
 * action runs as a QCoro task that checks QPointer guards after every await, and showing the view
 * loads default feeds, sources and status in that order.
 */
#include "sources/SourcesView.h"

#include "bridge/BackendViewModel.h"
#include "bridge/records/ArticleInfo.h"
#include "bridge/records/FeedInfo.h"
#include "bridge/records/SourceStatusInfo.h"
#include "sources/EditSourceSheet.h"
#include "sources/PasteTextSheet.h"
#include "sources/SourceListView.h"
#include "ui/ActionButtonStyle.h"
#include "sources/core/ArticleAddress.h"
#include "sources/core/SourceText.h"
#include "ui/Color.h"
#include "ui/FailureNotice.h"
#include "ui/FlowLayout.h"
#include "ui/FocusChain.h"
#include "ui/Icons.h"
#include "ui/Mnemonic.h"
#include "ui/Labels.h"
#include "ui/ProgressSpinner.h"
#include "ui/SymbolView.h"
#include "ui/TextStyles.h"
#include "ui/core/ErrorText.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor blue(0x00, 0x7A, 0xFF);

// A label with a leading symbol in one colour (the error and success lines).
QWidget *symbolLine(const QString &symbol, const QColor &color, QLabel **text, QWidget *parent)
{
    // The line starts hidden and the caller shows it once a message is set. The symbol is one
    // caption line tall and aligned to the top, so it stays beside the first line when the text
    // wraps. The label is handed back through text so the caller can fill it later.
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const int size = QFontMetrics(TextStyles::font(TextStyle::Caption)).height();
    row->addWidget(new SymbolView(symbol, size, color, line), 0, Qt::AlignTop);
    *text = Labels::colored(QString(), TextStyle::Caption, color, line);
    (*text)->setWordWrap(true);
    row->addWidget(*text, 1);
    line->hide();
    return line;
}

// Keeps the layout's default side margins but adds 4 pixels above and below, so a top margin of 11
// becomes 15.
QVBoxLayout *boxStack(QGroupBox *box, int spacing)
{
    auto *stack = new QVBoxLayout(box);
    stack->setSpacing(spacing);
    const QMargins m = stack->contentsMargins();
    stack->setContentsMargins(m.left(), m.top() + 4, m.right(), m.bottom() + 4);
    return stack;
}

// Each item shows the capitalized category and carries the raw category as its item data, which is
// what the quick add sends to the backend.
QComboBox *categoryPicker(QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    for (const QString &category : SourceText::categories())
        picker->addItem(SourceText::capitalized(category), category);
    // The picker starts on custom; if categories() lacked it, indexOf would give -1 and the picker
    // would show no selection.
    picker->setCurrentIndex(int(SourceText::categories().indexOf(u"custom"_s)));
    return picker;
}

} // namespace

SourcesView::SourcesView(BackendViewModel *backend, QWidget *parent)
    : QWidget(parent),
      m_backend(backend),
      m_sources(new RecordListModel<ContentSourceInfo>([](const ContentSourceInfo &s) { return s.id; }, this))
{
    setObjectName(u"SourcesView"_s);
    setWindowTitle(u"Sources"_s);
    // The row text folds in the refresh failure recorded for that source, so it goes stale
    // whenever m_refreshFailures changes; setRefreshFailures re-emits dataChanged for every row to
    // rebuild it.
    m_sources->setDisplayText([this](const ContentSourceInfo &s) -> QString {
        const auto failure = m_refreshFailures.constFind(s.id);
        return SourceText::rowAccessibilityLabel(
            s, failure == m_refreshFailures.cend() ? std::nullopt : std::optional<QString>(*failure));
    });

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Neither pane can be dragged to zero width, and the left pane keeps at least its 320 pixel
    // minimum.
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    auto *scroll = new QScrollArea(split);
    scroll->setObjectName(u"sourcesPane"_s);
    // Tab goes from control to control inside; the pane scrolls to the one with the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(u"Sources"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(320);
    auto *pane = new QWidget(scroll);
    auto *stack = new QVBoxLayout(pane);
    stack->setSpacing(16);
    stack->addWidget(buildQuickAdd());
    // A load of the lists below that failed is said above them, with a way to load them again.
    m_loadFailure = new FailureNotice(pane);
    m_loadFailure->setObjectName(u"sourcesLoadFailure"_s);
    m_loadFailure->setAction(u"Retry"_s, [this] { load(); });
    stack->addWidget(m_loadFailure);
    stack->addWidget(buildDefaultFeeds());
    stack->addWidget(buildActiveSources());
    stack->addWidget(buildStats());
    stack->addStretch(1);
    scroll->setWidget(pane);
    split->addWidget(scroll);
    split->addWidget(buildRightPanel());
    // Extra width goes to the right panel only; the left pane starts at 400 of an initial 900
    // pixels.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({400, 500});

    // Without a backend nothing is followed, and every refresh below falls back to an empty or
    // not-loaded state.
    if (backend) {
        m_sources->follow(backend, &BackendViewModel::contentSourcesChanged, &BackendViewModel::contentSources);
        // Besides the model's own update, a change of the sources updates the title, the page
        // shown and which chips count as added.
        connect(backend, &BackendViewModel::contentSourcesChanged, this, [this] {
            refreshSources();
            refreshChips();
        });
        connect(backend, &BackendViewModel::defaultFeedsChanged, this, &SourcesView::rebuildFeedRows);
        connect(backend, &BackendViewModel::sourceStatusChanged, this, &SourcesView::refreshStats);
        // Only the three loads this view makes matter here; each one finishing or failing changes
        // both the failure notice and whether the empty notice or the blank page shows.
        connect(backend, &BackendViewModel::loadStateChanged, this, [this](const QString &method) {
            if (method == u"list_sources"_s || method == u"get_default_feeds"_s
                || method == u"get_source_status"_s) {
                refreshLoadFailure();
                refreshSources();
            }
        });
        connect(backend, &BackendViewModel::progressMessageChanged, this, &SourcesView::refreshRightPanel);
        connect(backend, &BackendViewModel::progressPercentChanged, this, &SourcesView::refreshRightPanel);
    }
    // First paint from whatever the backend already holds, before any change signal arrives.
    rebuildFeedRows();
    refreshLoadFailure();
    refreshSources();
    refreshStats();
    refreshQuickAdd();
    refreshRightPanel();
}

SourcesView::~SourcesView() = default;

EditSourceSheet *SourcesView::editSheet() const
{
    return m_editSheet;
}

// ---- layout ---------------------------------------------------------------------------------

QWidget *SourcesView::buildQuickAdd()
{
    auto *box = new QGroupBox(u"Quick Add"_s, this);
    box->setObjectName(u"quickAdd"_s);
    auto *stack = boxStack(box, 10);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_urlInput = new QLineEdit(box);
    m_urlInput->setObjectName(u"urlInput"_s);
    m_urlInput->setPlaceholderText(u"Paste any URL..."_s);
    ActionButtonStyle::describe(m_urlInput, u"URL input"_s, u"Paste a URL to add as a content source"_s);
    row->addWidget(m_urlInput, 1);
    m_categoryPicker = categoryPicker(box);
    m_categoryPicker->setObjectName(u"quickAddCategory"_s);
    m_categoryPicker->setFixedWidth(100);
    m_categoryPicker->setToolTip(u"Organize sources by topic for easier filtering"_s);
    ActionButtonStyle::describe(m_categoryPicker, u"Category"_s, u"Select a category for this source"_s);
    row->addWidget(m_categoryPicker);
    m_addButton = ActionButtonStyle::bordered(u"Add"_s, u"plus"_s, box);
    ActionButtonStyle::describe(m_addButton, u"Add URL"_s, u"Add this URL as a content source"_s);
    row->addWidget(m_addButton);
    stack->addLayout(row);

    auto *paste = ActionButtonStyle::bordered(u"Paste Text"_s, u"doc.text"_s, box);
    ActionButtonStyle::describe(paste, u"Paste Text"_s, u"Open a sheet to paste text content directly"_s);
    stack->addWidget(paste, 0, Qt::AlignLeft);

    m_errorLine = new FailureNotice(box);
    m_errorLine->setObjectName(u"errorLine"_s);
    m_errorLine->setTextStyle(TextStyle::Caption);
    stack->addWidget(m_errorLine);
    m_successLine = symbolLine(u"checkmark.circle.fill"_s, Color::green(), &m_successText, box);
    m_successLine->setObjectName(u"successLine"_s);
    stack->addWidget(m_successLine);

    // The paste sheet is made once and kept hidden; the Paste Text button opens it, and its
    // addRequested signal leads to addPastedText.
    m_pasteSheet = new PasteTextSheet(SourceText::categories(), this);
    m_pasteSheet->hide();

    // Each keystroke re-checks whether Add is usable; Return in the field and the Add button both
    // go through addURL, which ignores an empty field or an add already running.
    connect(m_urlInput, &QLineEdit::textChanged, this, &SourcesView::refreshQuickAdd);
    connect(m_addButton, &QPushButton::clicked, this, &SourcesView::addURL);
    connect(m_urlInput, &QLineEdit::returnPressed, this, &SourcesView::addURL);
    connect(paste, &QPushButton::clicked, m_pasteSheet, &QDialog::open);
    connect(m_pasteSheet, &PasteTextSheet::addRequested, this, &SourcesView::addPastedText);
    return box;
}

QWidget *SourcesView::buildDefaultFeeds()
{
    m_feedsBox = new QGroupBox(u"Default Feeds"_s, this);
    m_feedsBox->setObjectName(u"defaultFeeds"_s);
    auto *stack = boxStack(m_feedsBox, 8);
    // Holds one row per category, filled by rebuildFeedRows; the add button and the failure notice
    // stay below it across rebuilds.
    m_feedRows = new QVBoxLayout;
    m_feedRows->setContentsMargins(0, 0, 0, 0);
    m_feedRows->setSpacing(8);
    stack->addLayout(m_feedRows);
    // Starts without text; refreshChips writes the selected count into it.
    m_addFeedsButton = ActionButtonStyle::prominent(QString(), u"plus.circle"_s, m_feedsBox);
    m_addFeedsButton->setObjectName(u"addSelectedFeeds"_s);
    ActionButtonStyle::makeSmall(m_addFeedsButton);
    stack->addWidget(m_addFeedsButton, 0, Qt::AlignLeft);
    m_feedsFailure = new FailureNotice(m_feedsBox);
    m_feedsFailure->setObjectName(u"feedsFailure"_s);
    stack->addWidget(m_feedsFailure);
    connect(m_addFeedsButton, &QPushButton::clicked, this, &SourcesView::addSelectedFeeds);
    return m_feedsBox;
}

QWidget *SourcesView::buildActiveSources()
{
    auto *box = new QGroupBox(this);
    box->setObjectName(u"activeSources"_s);
    auto *stack = boxStack(box, 6);
    auto *title = new QHBoxLayout;
    m_sourcesTitle = Labels::bold(QString(), TextStyle::Body, box);
    m_sourcesTitle->setObjectName(u"activeSourcesTitle"_s);
    title->addWidget(m_sourcesTitle);
    title->addStretch(1);
    m_refreshButton = ActionButtonStyle::bordered(u"Refresh All"_s, u"arrow.clockwise"_s, box);
    ActionButtonStyle::makeSmall(m_refreshButton);
    ActionButtonStyle::describe(m_refreshButton, u"Refresh All Sources"_s,
                                 u"Fetch new articles from all active sources"_s);
    title->addWidget(m_refreshButton);
    stack->addLayout(title);
    // A failed pause, resume or removal of a row is said here, naming the source.
    m_sourceFailure = new FailureNotice(box);
    m_sourceFailure->setObjectName(u"sourceFailure"_s);
    stack->addWidget(m_sourceFailure);

    // Page 0 is the empty notice, page 1 the list and page 2 a blank page for not loaded;
    // refreshSources chooses by index, so the order of the addWidget calls matters.
    m_sourcesContent = new QStackedWidget(box);
    auto *empty = new QWidget(m_sourcesContent);
    auto *emptyStack = new QVBoxLayout(empty);
    emptyStack->setContentsMargins(0, 12, 0, 12);
    emptyStack->setSpacing(8);
    const int titleSize = QFontMetrics(TextStyles::font(TextStyle::Title2)).height();
    emptyStack->addWidget(new SymbolView(u"antenna.radiowaves.left.and.right"_s, titleSize,
                                         TextStyles::foreground(TextForeground::Tertiary, palette()), empty),
                          0, Qt::AlignHCenter);
    emptyStack->addWidget(Labels::make(u"No sources added yet"_s, TextStyle::Callout, TextForeground::Secondary, empty),
                          0, Qt::AlignHCenter);
    emptyStack->addWidget(Labels::make(u"Add RSS feeds, URLs, or paste text above"_s, TextStyle::Caption,
                                       TextForeground::Tertiary, empty),
                          0, Qt::AlignHCenter);
    m_sourcesContent->addWidget(empty);

    // The list on a page of its own, which also holds the rows' action buttons.
    auto *listPage = new QWidget(m_sourcesContent);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_sourceList = new SourceListView(listPage);
    m_sourceList->setAccessibleName(u"Active Sources"_s);
    m_sourceList->setSourceModel(m_sources);
    listLayout->addWidget(m_sourceList);
    m_sourcesContent->addWidget(listPage);
    // Not loaded (yet, or the load failed): neither rows nor "No sources added yet".
    m_sourcesContent->addWidget(new QWidget(m_sourcesContent));
    stack->addWidget(m_sourcesContent);

    connect(m_refreshButton, &QPushButton::clicked, this, &SourcesView::refreshAll);
    connect(m_sourceList, &SourceListView::toggleRequested, this, &SourcesView::toggleSource);
    connect(m_sourceList, &SourceListView::editRequested, this, &SourcesView::editSource);
    connect(m_sourceList, &SourceListView::removeRequested, this, &SourcesView::removeSource);
    return box;
}

QWidget *SourcesView::buildStats()
{
    m_statsBox = new QGroupBox(u"Stats"_s, this);
    m_statsBox->setObjectName(u"stats"_s);
    auto *stack = boxStack(m_statsBox, 4);
    m_statsTotals = Labels::make(QString(), TextStyle::Callout, TextForeground::Primary, m_statsBox);
    m_statsTotals->setObjectName(u"statsTotals"_s);
    m_statsChunks = Labels::make(QString(), TextStyle::Caption, TextForeground::Secondary, m_statsBox);
    m_statsChunks->setObjectName(u"statsChunks"_s);
    m_statsCategories = Labels::make(QString(), TextStyle::Caption, TextForeground::Secondary, m_statsBox);
    m_statsCategories->setObjectName(u"statsCategories"_s);
    m_statsCategories->setWordWrap(true);
    stack->addWidget(m_statsTotals);
    stack->addWidget(m_statsChunks);
    stack->addWidget(m_statsCategories);
    return m_statsBox;
}

QWidget *SourcesView::buildRightPanel()
{
    m_rightPanel = new QStackedWidget(this);
    m_rightPanel->setObjectName(u"rightPanel"_s);

    auto *idle = new QWidget(m_rightPanel);
    auto *idleStack = new QVBoxLayout(idle);
    idleStack->setSpacing(16);
    idleStack->addStretch(1);
    idleStack->addWidget(new SymbolView(u"antenna.radiowaves.left.and.right"_s, 40,
                                        TextStyles::foreground(TextForeground::Tertiary, palette()), idle),
                         0, Qt::AlignHCenter);
    auto *prompt = Labels::make(u"Add content sources to generate songs from articles"_s, TextStyle::Body,
                                TextForeground::Tertiary, idle);
    prompt->setAlignment(Qt::AlignHCenter);
    prompt->setWordWrap(true);
    idleStack->addWidget(prompt);
    m_readyLine = Labels::make(QString(), TextStyle::Callout, TextForeground::Secondary, idle);
    m_readyLine->setObjectName(u"readyLine"_s);
    m_readyLine->setAlignment(Qt::AlignHCenter);
    idleStack->addWidget(m_readyLine);
    idleStack->addStretch(1);
    m_rightPanel->addWidget(idle);

    auto *busy = new QWidget(m_rightPanel);
    busy->setObjectName(u"fetchingPanel"_s);
    auto *busyStack = new QVBoxLayout(busy);
    busyStack->setSpacing(16);
    busyStack->addStretch(1);
    busyStack->addWidget(new ProgressSpinner(ProgressSpinner::Size::large, busy), 0, Qt::AlignHCenter);
    busyStack->addWidget(Labels::make(u"Fetching articles..."_s, TextStyle::Headline, TextForeground::Primary, busy), 0,
                         Qt::AlignHCenter);
    m_progressMessage = Labels::make(QString(), TextStyle::Callout, TextForeground::Secondary, busy);
    m_progressMessage->setObjectName(u"progressMessage"_s);
    m_progressMessage->setAlignment(Qt::AlignHCenter);
    m_progressMessage->setWordWrap(true);
    busyStack->addWidget(m_progressMessage);
    m_progressBar = new QProgressBar(busy);
    // refreshRightPanel clamps the backend's percent into this 0 to 100 range before setting it.
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedWidth(200);
    busyStack->addWidget(m_progressBar, 0, Qt::AlignHCenter);
    busyStack->addStretch(1);
    m_rightPanel->addWidget(busy);
    return m_rightPanel;
}

// ---- state shown ----------------------------------------------------------------------------

void SourcesView::setError(std::optional<QString> error)
{
    // nullopt clears the error line; any text replaces the one shown.
    m_error = std::move(error);
    m_errorLine->setFailure(m_error);
}

void SourcesView::setSuccessMessage(std::optional<QString> message)
{
    // The line hides when there is no message; the same text is also the line's accessible name.
    m_successMessage = std::move(message);
    m_successText->setText(m_successMessage.value_or(QString()));
    m_successLine->setAccessibleName(m_successMessage.value_or(QString()));
    m_successLine->setVisible(m_successMessage.has_value());
}

void SourcesView::setEnabledKeepingFocus(QAbstractButton *button, bool enabled)
{
    // A focused button that is disabled would hand the focus on to the next control (the
    // source list, which then shows a focus ring nobody asked for): the screen holds it
    // meanwhile, and gives it back when the button is usable again.
    if (!enabled && button->hasFocus()) {
        // Only one parked button is remembered; parking a second one replaces the first.
        m_focusParkedFrom = button;
        setFocus(Qt::OtherFocusReason);
    }
    button->setEnabled(enabled);
    // The focus goes back only while the screen still holds it and the button shows; if the user
    // moved the focus meanwhile, it stays there, and the parked pointer is cleared either way.
    if (enabled && m_focusParkedFrom == button) {
        m_focusParkedFrom = nullptr;
        if (QApplication::focusWidget() == this && button->isVisible())
            button->setFocus(Qt::OtherFocusReason);
    }
}

void SourcesView::setRefreshFailures(QMap<QString, QString> failures)
{
    // An equal map changes nothing and costs no repaint.
    if (failures == m_refreshFailures)
        return;
    m_refreshFailures = std::move(failures);
    m_sourceList->setRefreshFailures(m_refreshFailures);
    // The range covers every row, so with 3 rows dataChanged spans rows 0 to 2; it is skipped when
    // there are no rows, since index(-1, 0) would be invalid.
    if (m_sources->rowCount() > 0)
        Q_EMIT m_sources->dataChanged(m_sources->index(0, 0), m_sources->index(m_sources->rowCount() - 1, 0),
                                      {Qt::DisplayRole});
}

void SourcesView::setAdding(bool adding)
{
    m_isAdding = adding;
    refreshQuickAdd();
    refreshRightPanel();
}

void SourcesView::setRefreshing(bool refreshing)
{
    // A pass over ticked feeds refreshes even while the button's refresh runs: count them.
    m_refreshesRunning = std::max(0, m_refreshesRunning + (refreshing ? 1 : -1));
    // Example: the button's refresh starts (1), a feed pass starts another (2), the first ends
    // (1); the view still counts as refreshing and Refresh All stays disabled until the count is
    // 0, and the max stops an extra end from going below 0.
    m_isRefreshing = m_refreshesRunning > 0;
    setEnabledKeepingFocus(m_refreshButton, !m_isRefreshing);
    refreshRightPanel();
}

void SourcesView::setAddingFeeds(bool adding)
{
    m_isAddingFeeds = adding;
    refreshChips();
}

void SourcesView::refreshQuickAdd()
{
    // Add is usable only with text in the field and no URL add running.
    setEnabledKeepingFocus(m_addButton, !m_isAdding && !m_urlInput->text().isEmpty());
}

void SourcesView::rebuildFeedRows()
{
    // deleteLater defers deletion to the event loop, so a chip or row whose signal is being
    // handled when this runs is not destroyed under it.
    for (QToolButton *chip : std::as_const(m_chips))
        chip->deleteLater();
    m_chips.clear();
    // takeAt(0) until it returns null empties the layout; each layout item is deleted at once and
    // its widget later.
    while (QLayoutItem *item = m_feedRows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }

    // The box hides when the backend offers no default feeds or there is no backend.
    const DefaultFeedMap feeds = m_backend ? m_backend->defaultFeeds() : DefaultFeedMap();
    m_feedsBox->setVisible(!feeds.isEmpty());
    const QFont caption = TextStyles::font(TextStyle::Caption);
    const int symbolSize = QFontMetrics(TextStyles::font(TextStyle::Caption2)).height();
    for (const QString &category : DefaultFeedSelection::categoryOrder(feeds)) {
        auto *row = new QWidget(m_feedsBox);
        row->setObjectName(u"feedRow:"_s + category);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        QFont labelFont = caption;
        labelFont.setWeight(QFont::DemiBold);
        // A fixed 60 pixel label lines up the chips of every category row at the same x.
        auto *label = new QLabel(SourceText::capitalized(category) + u':', row);
        label->setTextFormat(Qt::PlainText);
        label->setFont(labelFont);
        label->setFixedWidth(60);
        line->addWidget(label, 0, Qt::AlignTop);
        auto *chips = new QWidget(row);
        auto *flow = new FlowLayout(chips, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const FeedInfo &feed : feeds.value(category)) {
            auto *chip = new QToolButton(chips);
            chip->setObjectName(u"feedChip"_s);
            // The shown text goes through Mnemonic::escaped, while the raw name, URL and category
            // are kept as properties that refreshChips reads back.
            chip->setText(Mnemonic::escaped(feed.name));
            chip->setProperty("feedName", feed.name);
            chip->setFont(caption);
            chip->setAutoRaise(true);
            chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            chip->setIconSize(QSize(symbolSize, symbolSize));
            chip->setProperty("feedUrl", feed.url);
            chip->setProperty("feedCategory", category);
            // The feed is captured by value, so a press hands pressChip the feed as listed when
            // the row was built.
            connect(chip, &QToolButton::clicked, this, [this, feed] { pressChip(feed); });
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        line->addWidget(chips, 1);
        m_feedRows->addWidget(row);
    }
    // Tab reaches the new chips where they show, before the box's add button.
    FocusChain::placeAfter(m_feedsBox, QList<QWidget *>(m_chips.cbegin(), m_chips.cend()));
    // Icons, colours and the add button's text are set only by refreshChips, which also runs after
    // each rebuild.
    refreshChips();
}

void SourcesView::refreshChips()
{
    const QList<ContentSourceInfo> sources = m_backend ? m_backend->contentSources() : QList<ContentSourceInfo>();
    for (QToolButton *chip : std::as_const(m_chips)) {
        FeedInfo feed;
        feed.name = chip->property("feedName").toString();
        feed.url = chip->property("feedUrl").toString();
        QString symbol;
        QColor color;
        // The state comes from the selection and the current sources: added shows a green circle,
        // selected a blue ticked square, neither an empty square in the window text colour.
        switch (m_selection.state(feed, sources)) {
        case DefaultFeedSelection::ChipState::added:
            symbol = u"checkmark.circle.fill"_s;
            color = Color::green();
            break;
        case DefaultFeedSelection::ChipState::selected:
            symbol = u"checkmark.square.fill"_s;
            color = blue;
            break;
        case DefaultFeedSelection::ChipState::neither:
            symbol = u"square"_s;
            color = palette().color(QPalette::WindowText);
            break;
        }
        chip->setProperty("symbol", symbol);
        chip->setIcon(Icons::icon(symbol, color));
        TextStyles::setTextColor(chip, color);
        // The symbol name drives enabling and the accessible description, so these tests must
        // match the symbols chosen in the switch; an added feed is disabled, since there is
        // nothing left to do with it.
        chip->setEnabled(symbol != u"checkmark.circle.fill"_s);
        chip->setCheckable(false);
        chip->setAccessibleDescription(symbol == u"checkmark.circle.fill"_s       ? u"Added"_s
                                           : symbol == u"checkmark.square.fill"_s ? u"Selected"_s
                                                                                  : QString());
    }
    // With two feeds ticked the button reads Add 2 Selected.
    const QString count = QString::number(m_selection.count());
    m_addFeedsButton->setText(u"Add "_s + count + u" Selected"_s);
    ActionButtonStyle::describe(m_addFeedsButton, u"Add "_s + count + u" selected feeds"_s,
                                 u"Add the selected default feeds as content sources"_s);
    setEnabledKeepingFocus(m_addFeedsButton, !m_isAddingFeeds);
    // The button is hidden when the selection is empty, so its focus moves to the screen first
    // instead of passing on to the next control.
    if (m_selection.isEmpty() && m_addFeedsButton->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_addFeedsButton->setVisible(!m_selection.isEmpty());
}

void SourcesView::pressChip(const FeedInfo &feed)
{
    const QList<ContentSourceInfo> sources = m_backend ? m_backend->contentSources() : QList<ContentSourceInfo>();
    // press reports whether the selection changed; only then are the chips repainted.
    if (m_selection.press(feed, sources))
        refreshChips();
}

void SourcesView::refreshLoadFailure()
{
    if (!m_backend) {
        m_loadFailure->clearFailure();
        return;
    }
    const std::pair<const char16_t *, QString> loads[] = {
        {u"Could not load your sources: ", u"list_sources"_s},
        {u"Could not load the default feeds: ", u"get_default_feeds"_s},
        {u"Could not load the article totals: ", u"get_source_status"_s},
    };
    QStringList failures;
    // All three loads are checked, and failures are joined one per line, so if both the sources
    // and the totals fail, the notice shows two lines with their leads.
    for (const auto &[lead, method] : loads) {
        if (const std::optional<QString> failure = m_backend->loadFailure(method))
            failures.append(QString::fromUtf16(lead) + *failure);
    }
    m_loadFailure->setFailure(failures.isEmpty() ? std::nullopt : std::optional(failures.join(u'\n')));
}

void SourcesView::refreshSources()
{
    const qsizetype count = m_sources->rowCount();
    // listed means the list_sources load has finished and did not fail.
    const bool listed = m_backend && m_backend->hasLoaded(u"list_sources"_s)
        && !m_backend->loadFailure(u"list_sources"_s);
    m_sourcesTitle->setText(count > 0 || listed ? u"Active Sources ("_s + QString::number(count) + u')'
                                                : u"Active Sources"_s);
    m_refreshButton->setVisible(count > 0);
    // Rows show the list; no rows but listed shows the empty notice; otherwise the blank page
    // shows, so a pending or failed load is never presented as no sources. The title shows a count
    // whenever rows exist or the load succeeded, for example Active Sources (0) after an empty
    // list.
    m_sourcesContent->setCurrentIndex(count > 0 ? 1 : listed ? 0 : 2);
    // A QStackedWidget sizes to its largest page, so its height is fixed to the page now shown;
    // without this, the empty notice would keep the list's height.
    m_sourcesContent->setFixedHeight(std::max(0, m_sourcesContent->currentWidget()->sizeHint().height()));
}

void SourcesView::refreshStats()
{
    const std::optional<SourceStatusInfo> status = m_backend ? m_backend->sourceStatus() : std::nullopt;
    // The stats box and the ready line show only when a status exists with at least one article.
    const bool shown = status && status->totalArticles > 0;
    m_statsBox->setVisible(shown);
    m_readyLine->setVisible(shown);
    if (!shown)
        return;
    m_statsTotals->setText(QString::number(status->totalArticles) + u" articles across "_s
                           + QString::number(status->categories.size()) + u" categories"_s);
    m_statsChunks->setText(QString::number(status->totalChunks) + u" indexed chunks"_s);
    m_statsCategories->setText(u"Categories: "_s + status->categories.join(u", "_s));
    m_statsCategories->setVisible(!status->categories.isEmpty());
    m_readyLine->setText(QString::number(status->totalArticles) + u" articles ready for songwriting"_s);
}

void SourcesView::refreshRightPanel()
{
    // Only a URL add or a refresh switches to the busy page; pasting text or adding feeds on their
    // own does not.
    const bool busy = m_isAdding || m_isRefreshing;
    m_rightPanel->setCurrentIndex(busy ? 1 : 0);
    const QString message = m_backend ? m_backend->progressMessage() : QString();
    const double percent = m_backend ? m_backend->progressPercent() : 0;
    m_progressMessage->setText(message);
    m_progressMessage->setVisible(!message.isEmpty());
    m_progressBar->setValue(int(std::clamp(percent, 0.0, 100.0)));
    // The bar hides at 0 percent, so progress that has no percent shows only the spinner and the
    // message.
    m_progressBar->setVisible(percent > 0);
}

// ---- operations -----------------------------------------------------------------------------

void SourcesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each show reloads, so coming back to the screen picks up changes made elsewhere.
    load();
}

QCoro::Task<> SourcesView::load()
{
    // The backend is held by QPointer and checked after each await, so the load stops if the
    // backend is destroyed while a fetch is pending.
    QPointer<BackendViewModel> backend = m_backend;
    if (!backend)
        co_return;
    // None of the three throws; each failure leaves its list as it was.
    co_await backend->fetchDefaultFeeds();
    if (!backend)
        co_return;
    co_await backend->listContentSources();
    if (!backend)
        co_return;
    co_await backend->fetchSourceStatus();
}

void SourcesView::addURL()
{
    // The task is started and left to run; the m_isAdding check refuses a second add while one is
    // pending.
    if (m_urlInput->text().isEmpty() || m_isAdding)
        return;
    doAddURL();
}

QCoro::Task<> SourcesView::doAddURL()
{
    QPointer<SourcesView> self(this);
    const QString url = m_urlInput->text();
    setError(std::nullopt);
    setSuccessMessage(std::nullopt);
    // Text that is not a web address is refused before any backend call, and the busy state is
    // never entered.
    if (!ArticleAddress::isWebAddress(url)) {
        setError(ArticleAddress::refusal());
        co_return;
    }
    // The busy state is ended below after success or failure alike; only if the view was destroyed
    // does the co_return skip it.
    setAdding(true);
    try {
        if (!m_backend)
            throw std::runtime_error("no backend");
        // The category sent is the picker's item data, the raw category, not the capitalized text
        // shown.
        auto call = m_backend->addURLArticle(url, m_categoryPicker->currentData().toString());
        const ArticleInfo article = co_await call;
        if (!self)
            co_return;
        setSuccessMessage(
            SourceText::addedAddress(article, m_backend ? m_backend->contentSources() : QList<ContentSourceInfo>()));
        // The field is cleared only on success, so a refused address stays there to be corrected.
        m_urlInput->clear();
    } catch (...) {
        const QString failure = ErrorText::describe(std::current_exception());
        if (!self)
            co_return;
        setError(failure);
    }
    // Ending the busy state re-enables Add through refreshQuickAdd, which can hand back a focus
    // parked on the screen; the check below then moves it to the field.
    setAdding(false);
    // The next address is typed in the field: the focus Add held (or the screen held for
    // it) goes back there.
    const QWidget *focus = QApplication::focusWidget();
    // A focus the user moved elsewhere during the add is left alone.
    if (focus == this || focus == m_addButton) {
        m_focusParkedFrom = nullptr;
        m_urlInput->setFocus(Qt::OtherFocusReason);
    }
}

void SourcesView::addPastedText()
{
    if (m_pasteSheet->text().isEmpty() || m_isAddingText)
        return;
    doAddPastedText();
}

QCoro::Task<> SourcesView::doAddPastedText()
{
    QPointer<SourcesView> self(this);
    const QString text = m_pasteSheet->text();
    // An empty title becomes Pasted Text.
    const QString title = m_pasteSheet->title().isEmpty() ? u"Pasted Text"_s : m_pasteSheet->title();
    const QString category = m_pasteSheet->category();
    // m_isAddingText refuses a second request while this one runs, and the sheet is put into its
    // adding state and cleared of an old failure.
    m_isAddingText = true;
    m_pasteSheet->setAdding(true);
    m_pasteSheet->clearFailure();
    try {
        if (!m_backend)
            throw std::runtime_error("no backend");
        auto call = m_backend->addTextArticle(text, title, category);
        co_await call;
        if (!self)
            co_return;
        m_pasteSheet->clearTexts();
        // The texts are cleared before hiding, so reopening the sheet starts empty.
        m_pasteSheet->hide();
        // A success clears an earlier error of the box.
        setError(std::nullopt);
        setSuccessMessage(u"Text added successfully"_s);
    } catch (...) {
        const QString failure = ErrorText::describe(std::current_exception());
        if (!self)
            co_return;
        // Said in the sheet the user acted in; in the box only when the sheet was closed meanwhile.
        if (m_pasteSheet->isVisible())
            m_pasteSheet->showFailure(failure);
        else
            setError(failure);
    }
    // Both are reset after success and failure alike, so the sheet can be used again.
    m_isAddingText = false;
    m_pasteSheet->setAdding(false);
}

void SourcesView::refreshAll()
{
    // Only the button's refresh is refused while one runs; the feed pass calls doRefreshAll
    // directly and is counted by setRefreshing.
    if (m_isRefreshing)
        return;
    doRefreshAll();
}

QCoro::Task<> SourcesView::doRefreshAll()
{
    QPointer<SourcesView> self(this);
    setRefreshing(true);
    try {
        if (!m_backend)
            throw std::runtime_error("no backend");
        auto call = m_backend->refreshAllSources();
        const BackendViewModel::SourceRefresh refresh = co_await call;
        if (!self)
            co_return;
        // This refresh's failures replace the earlier ones, so sources that now succeed lose their
        // red text.
        setRefreshFailures(refresh.failed);
        // Sources that failed are named with their reasons; when none brought a count,
        // nothing was fetched and there is no success to tell.
        if (refresh.failed.isEmpty()) {
            setError(std::nullopt);
        } else {
            const QList<ContentSourceInfo> sources = m_backend ? m_backend->contentSources() : QList<ContentSourceInfo>();
            setError(SourceText::refreshFailures(refresh.failed, sources));
        }
        // For example, with 2 failed and 3 counted, both the error and the new-article count show;
        // with 2 failed and none counted, only the error shows.
        if (refresh.failed.isEmpty() || refresh.counted > 0)
            setSuccessMessage(QString::number(refresh.newArticles) + u" new articles fetched"_s);
        else
            setSuccessMessage(std::nullopt);
    } catch (...) {
        const QString failure = ErrorText::describe(std::current_exception());
        if (!self)
            co_return;
        // The count of an earlier refresh is not this one's: a failed refresh shows no green.
        setSuccessMessage(std::nullopt);
        setError(failure);
    }
    // Pairs with the setRefreshing(true) above, keeping the running count balanced; it is skipped
    // only when the view was destroyed.
    setRefreshing(false);
}

void SourcesView::addSelectedFeeds()
{
    if (m_isAddingFeeds || m_selection.isEmpty())
        return;
    doAddSelectedFeeds();
}

QCoro::Task<> SourcesView::doAddSelectedFeeds()
{
    QPointer<SourcesView> self(this);
    QPointer<BackendViewModel> backend = m_backend;
    setError(std::nullopt);
    m_feedsFailure->clearFailure();
    setAddingFeeds(true);
    // The selected URLs are copied before the first await, so chips pressed during the pass do not
    // change it.
    const QStringList snapshot = m_selection.urls();
    QStringList failures;
    for (const QString &url : snapshot) {
        if (!backend)
            break;
        // One selected URL can yield more than one add, looked up in the backend's current default
        // feeds.
        const QList<DefaultFeedSelection::FeedAdd> adds = DefaultFeedSelection::addsFor(url, backend->defaultFeeds());
        for (const DefaultFeedSelection::FeedAdd &add : adds) {
            try {
                auto call = backend->addSource(u"rss"_s, add.url, add.name, add.category, 60);
                co_await call;
            } catch (...) {
                const QString failure = ErrorText::describe(std::current_exception());
                if (!self)
                    co_return;
                failures.append(SourceText::actionFailure(u"add"_s, add.name, failure));
                // Failures accumulate, and the notice shows all so far, one per line, while the
                // pass goes on with the next feed.
                m_feedsFailure->showFailure(failures.join(u'\n'));
            }
            // A view or backend destroyed during an add ends the whole pass, leaving the selection
            // and the adding state as they were.
            if (!self || !backend)
                co_return;
        }
    }
    if (!self)
        co_return;
    // The selection is cleared even when some adds failed; those feeds are not ticked again.
    m_selection.clear();
    setAddingFeeds(false);
    // A refresh follows so the new sources fetch articles; it runs even when every add failed, and
    // is awaited so the success line can be cleared afterwards.
    auto refresh = doRefreshAll();
    co_await refresh;
    // A count fetched is no success to show beside the feeds that could not be added.
    if (self && !failures.isEmpty())
        setSuccessMessage(std::nullopt);
}

void SourcesView::toggleSource(const ContentSourceInfo &source)
{
    doToggle(source.id, source.name, source.enabled);
}

QCoro::Task<> SourcesView::doToggle(QString id, QString name, bool enabled)
{
    QPointer<SourcesView> self(this);
    QPointer<BackendViewModel> backend = m_backend;
    // One on its way (or being found out after a lost answer) is not sent again: the row
    // shows the source as the backend holds it once that one has ended.
    if (!backend || m_toggling.contains(id))
        co_return;
    // The id is removed after success or failure alike, so the row can be toggled again; !enabled
    // asks for the opposite of the state the row showed.
    m_toggling.insert(id);
    try {
        auto call = backend->updateSource(id, std::nullopt, std::nullopt, std::nullopt, !enabled);
        co_await call;
        if (self)
            m_sourceFailure->clearFailure();
    } catch (...) {
        // The verb follows the state the row showed: an enabled source was being paused.
        const QString failure = ErrorText::describe(std::current_exception());
        if (self)
            m_sourceFailure->showFailure(
                SourceText::actionFailure(enabled ? u"pause"_s : u"resume"_s, name, failure));
    }
    if (self)
        m_toggling.remove(id);
}

void SourcesView::editSource(const ContentSourceInfo &source)
{
    m_editingSource = source;
    // Only one edit sheet exists at a time; an open one is closed first, and each sheet deletes
    // itself on close.
    if (m_editSheet)
        m_editSheet->close();
    m_editSheet = new EditSourceSheet(m_backend, source, SourceText::categories(), this);
    m_editSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_editSheet->open();
}

void SourcesView::removeSource(const ContentSourceInfo &source)
{
    doRemove(source.id, source.name);
}

QCoro::Task<> SourcesView::doRemove(QString id, QString name)
{
    QPointer<SourcesView> self(this);
    QPointer<BackendViewModel> backend = m_backend;
    if (!backend)
        co_return;
    try {
        auto call = backend->removeSource(id);
        co_await call;
        // A successful removal clears any earlier failure about a row.
        if (self)
            m_sourceFailure->clearFailure();
    } catch (...) {
        // A refused removal leaves the row and says why beside the list.
        const QString failure = ErrorText::describe(std::current_exception());
        if (self)
            m_sourceFailure->showFailure(SourceText::actionFailure(u"remove"_s, name, failure));
    }
}
