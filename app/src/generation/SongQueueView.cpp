/*
 * Builds the song queue screen: a scrolling left pane of boxes beside a stacked detail pane. The
 * left pane holds adding songs, the controls, the genre filter, the active job, the pending and
 * completed lists, and an empty state; the detail pane shows an idle page or the active job. The
 * backend view model and the queue may be null. Their change signals run refresh,
 * rebuildStrategies, refreshStrategiesFailure and refreshDelay, which read the state back into
 * every widget and animate shows and hides through ScreenTransition. User actions go straight to
 * the queue and show only when its signals come back.
 */
#include "SongQueueView.h"

#include "AccentFill.h"
#include "GenreChip.h"
#include "PendingRemoveButton.h"
#include "PendingRemoveButtons.h"
#include "ScreenTransition.h"
#include "SongFinishedRow.h"
#include "SongPendingRow.h"
#include "bridge/BackendViewModel.h"
#include "bridge/records/BackendStatus.h"
#include "bridge/records/StrategyInfo.h"
#include "generation/core/SongGenerationQueue.h"
#include "generation/core/SongQueueRowsModel.h"
#include "ui/ButtonStyles.h"
#include "ui/BusyFocus.h"
#include "ui/Color.h"
#include "ui/ElidedLabel.h"
#include "ui/FlowLayout.h"
#include "ui/Icons.h"
#include "ui/FailureNotice.h"
#include "ui/InfoBanner.h"
#include "ui/PaneScrollArea.h"
#include "ui/ProgressSpinner.h"
#include "ui/SliderValueText.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextStyles.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The delay as a screen reader reads it.
QString delayValueText(int seconds)
{
    // Used both when the user moves the slider and in refreshDelay, so the text read aloud always
    // matches the position.
    return u"%1 seconds"_s.arg(seconds);
}


const QColor blue(0x00, 0x7A, 0xFF);
// Each picker item stores its strategy's name under this role. The shown text can differ (a
// suffix, a header), so choices are matched by this value, and an empty name stands for Random.
constexpr int strategyNameRole = Qt::UserRole + 1;

// How long the screen's changes take: of processing, of the number of jobs, of continuous mode.
constexpr ScreenTransition::Duration processingChangeDuration{300};
constexpr ScreenTransition::Duration jobsChangeDuration{200};
constexpr ScreenTransition::Duration continuousChangeDuration{200};

// Whole number of a value, 0 for one that is not finite.
int wholePart(double value)
{
    // Clamping to ±1e9 before the cast keeps the int conversion in range. Truncation goes toward
    // zero: 7.9 gives 7 and −2.5 gives −2.
    if (!std::isfinite(value))
        return 0;
    return int(std::trunc(qBound(-1e9, value, 1e9)));
}

QPushButton *makeButton(const QString &text, const QString &name, const QString &hint, QWidget *parent)
{
    // The accessible name and description are set apart from the visible text, which can be
    // shorter: "Add 1" is read as "Add 1 song".
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(name);
    button->setAccessibleDescription(hint);
    return button;
}

QVBoxLayout *boxLayout(QGroupBox *box, int spacing)
{
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(spacing);
    return layout;
}

// A group box titled by a row of widgets (an icon, a button) standing where a plain title
// stands, above the frame; the box is named for screen readers by `name`.
QWidget *headedBox(QLayout *header, QGroupBox *box, const QString &name, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(header);
    // The box moves into the holder, so the holder is what callers add to the column and show or
    // hide; the header layout is added first, so it sits above the frame.
    box->setParent(holder);
    box->setAccessibleName(name);
    layout->addWidget(box);
    return holder;
}

// A filled button with white text: the tint darkened for the text to read; dimmed when disabled.
void makeProminent(QPushButton *button, const QColor &tint)
{
    // In the style sheet, %1 is the fill, %2 the fill at 45% opacity for the disabled state, and
    // %3 a lighter fill for the focus border. The sheet replaces any earlier one, so calling this
    // again (as changeEvent does) applies the new tint.
    const QColor fill = AccentFill::forWhiteText(tint);
    button->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; border-radius: 5px; "
                          "padding: 5px 14px; } QPushButton:focus { border: 2px solid %3; } "
                          "QPushButton:disabled { background: %2; color: rgba(255, 255, 255, 200); }"_s.arg(
                              fill.name(), Color::withOpacity(fill, 0.45).name(QColor::HexArgb),
                              fill.lighter(160).name()));
    button->setMinimumHeight(30);
}

// A label for a job's name or progress text: cut with "…" to the room it has, whole in its tooltip.
QLabel *elidedLabel(TextStyle style, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    TextStyles::apply(label, style);
    return label;
}

QLabel *styledLabel(const QString &text, TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so a text with markup characters is shown as written.
    label->setTextFormat(Qt::PlainText);
    TextStyles::apply(label, style);
    return label;
}

} // namespace

SongQueueView::SongQueueView(BackendViewModel *backend, SongGenerationQueue *songQueue, QWidget *parent)
    : QWidget(parent), m_backend(backend), m_songQueue(songQueue)
{
    setObjectName(u"SongQueueView"_s);
    setWindowTitle(u"Song Queue"_s);
    // Two models over the same queue, one of pending and one of finished jobs; each feeds a list
    // and gives refresh its row count.
    m_pendingRows = new SongQueueRowsModel(songQueue, SongQueueRowsModel::Kind::pending, this);
    m_finishedRows = new SongQueueRowsModel(songQueue, SongQueueRowsModel::Kind::finished, this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    // Neither pane can be dragged down to nothing.
    split->setChildrenCollapsible(false);
    layout->addWidget(split);

    auto *scroll = new PaneScrollArea(320, split);
    // Tab goes through the controls inside; the pane scrolls to the one with the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(u"Queue"_s);
    scroll->setMaximumWidth(500);
    scroll->setWidget(buildLeftPane());
    split->addWidget(scroll);
    split->addWidget(buildDetailPane());
    // The pane is capped at 500 pixels and starts at 380 beside a 600-pixel detail pane; stretch
    // factor 1 gives any extra width to the detail pane.
    split->setStretchFactor(1, 1);
    split->setSizes({380, 600});

    if (m_backend) {
        connect(m_backend, &BackendViewModel::availableStrategiesChanged, this, &SongQueueView::rebuildStrategies);
        connect(m_backend, &BackendViewModel::loadStateChanged, this, [this](const QString &method) {
            // Only the load state of list_strategies matters here; changes for other methods are
            // ignored.
            if (method == u"list_strategies"_s)
                refreshStrategiesFailure();
        });
        connect(m_backend, &BackendViewModel::isConnectedChanged, this, &SongQueueView::refresh);
        connect(m_backend, &BackendViewModel::statusChanged, this, &SongQueueView::refresh);
    }
    if (m_songQueue) {
        connect(m_songQueue, &SongGenerationQueue::jobsChanged, this, &SongQueueView::refresh);
        connect(m_songQueue, &SongGenerationQueue::isProcessingChanged, this, &SongQueueView::refresh);
        connect(m_songQueue, &SongGenerationQueue::continuousModeChanged, this, &SongQueueView::refresh);
        connect(m_songQueue, &SongGenerationQueue::genreFilterChanged, this, &SongQueueView::refresh);
        connect(m_songQueue, &SongGenerationQueue::delayBetweenSongsChanged, this, &SongQueueView::refreshDelay);
    }
    // These first calls set every widget from the current state, since the signals above fire only
    // on later changes. They must come after both panes are built, because each writes to widgets
    // the builders create.
    rebuildStrategies();
    refreshStrategiesFailure();
    refreshDelay();
    refresh();
}

QWidget *SongQueueView::buildLeftPane()
{
    auto *pane = new QWidget;
    // Kept so orderFocusChain can walk the pane's layouts.
    m_leftPane = pane;
    auto *column = new QVBoxLayout(pane);
    column->setSpacing(16);

    // Add Songs
    auto *addBox = new QGroupBox(u"Add Songs"_s, pane);
    auto *addLayout = boxLayout(addBox, 10);
    auto *strategyRow = new QHBoxLayout;
    auto *strategyLabel = new QLabel(u"Strategy"_s, addBox);
    m_strategyPicker = new QComboBox(addBox);
    m_strategyPicker->setAccessibleName(u"Generation strategy"_s);
    m_strategyPicker->setAccessibleDescription(u"Choose a strategy for song generation"_s);
    strategyLabel->setBuddy(m_strategyPicker);
    // A long strategy name is cut in the closed picker, not allowed to widen the pane.
    m_strategyPicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_strategyPicker->setMinimumContentsLength(8);
    strategyRow->addWidget(strategyLabel);
    strategyRow->addWidget(m_strategyPicker, 1);
    addLayout->addLayout(strategyRow);
    // Strategies that could not be loaded are said, not offered as "Random" alone.
    m_strategiesFailure = new FailureNotice(addBox);
    m_strategiesFailure->setObjectName(u"strategiesFailure"_s);
    // Retry calls loadStrategies again; the notice itself is updated from the backend's load state
    // through refreshStrategiesFailure.
    m_strategiesFailure->setAction(u"Retry"_s, [this] { loadStrategies(); });
    addLayout->addWidget(m_strategiesFailure);
    // activated fires only on a user's choice, not when refreshSelection sets the index from code,
    // so setting the index never loops back into setSelectedStrategy.
    connect(m_strategyPicker, &QComboBox::activated, this,
            [this](int row) { setSelectedStrategy(m_strategyPicker->itemData(row, strategyNameRole).toString()); });
    m_graphBanner = new InfoBanner(
        u"brain"_s, u"This strategy requires the knowledge graph. Run 'Analyze & Build Graph' in Settings first."_s,
        addBox);
    addLayout->addWidget(m_graphBanner);
    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    auto *addOne = makeButton(u"Add 1"_s, u"Add 1 song"_s, u"Add one song to the generation queue"_s, addBox);
    auto *addFive = makeButton(u"Add 5"_s, u"Add 5 songs"_s, u"Add five songs to the generation queue"_s, addBox);
    auto *addMixed = makeButton(u"Add 10 Mixed"_s, u"Add 10 mixed songs"_s,
                                u"Add ten songs with random strategies to the queue"_s, addBox);
    connect(addOne, &QPushButton::clicked, this, [this] { addSongs(1); });
    connect(addFive, &QPushButton::clicked, this, [this] { addSongs(5); });
    // The mixed batch ignores the chosen strategy and draws from every strategy the backend
    // offers.
    connect(addMixed, &QPushButton::clicked, this, [this] {
        if (m_songQueue && m_backend)
            m_songQueue->enqueueRandomBatch(10, m_backend->availableStrategies());
    });
    // Room round a text longer than the style's least button width holds.
    addMixed->setMinimumWidth(addMixed->sizeHint().width() + 2 * addMixed->fontMetrics().averageCharWidth());
    addRow->addWidget(addOne);
    addRow->addWidget(addFive);
    addRow->addWidget(addMixed);
    addRow->addStretch();
    addLayout->addLayout(addRow);
    column->addWidget(addBox);

    // Controls
    auto *controlsBox = new QGroupBox(u"Controls"_s, pane);
    auto *controls = boxLayout(controlsBox, 10);
    auto *buttonRow = new QHBoxLayout;
    m_startButton =
        makeButton(u"Start Queue"_s, u"Start Queue"_s, u"Begin processing songs in the queue"_s, controlsBox);
    m_startButton->setIcon(Icons::icon(u"play.fill"_s, Qt::white));
    // The Start tint follows the platform accent and is applied again in changeEvent; Stop is
    // always red.
    makeProminent(m_startButton, Color::platformAccent(palette()));
    m_stopButton =
        makeButton(u"Stop Queue"_s, u"Stop Queue"_s, u"Stop processing the song generation queue"_s, controlsBox);
    m_stopButton->setIcon(Icons::icon(u"stop.fill"_s, Qt::white));
    makeProminent(m_stopButton, Color::red());
    connect(m_startButton, &QPushButton::clicked, this, [this] {
        // refresh marks Start as busy through BusyFocus whenever starting is not allowed, and a
        // click then starts nothing.
        if (m_songQueue && !BusyFocus::isHeld(m_startButton))
            m_songQueue->startProcessing(m_backend);
    });
    connect(m_stopButton, &QPushButton::clicked, this, [this] {
        if (m_songQueue)
            m_songQueue->stopProcessing();
    });
    buttonRow->addWidget(m_startButton);
    buttonRow->addWidget(m_stopButton);
    buttonRow->addStretch();
    controls->addLayout(buttonRow);
    m_continuous = new QCheckBox(u"Continuous Mode"_s, controlsBox);
    m_continuous->setIcon(Icons::icon(u"infinity"_s));
    m_continuous->setToolTip(u"Keep generating songs until stopped"_s);
    m_continuous->setAccessibleName(u"Continuous Mode"_s);
    m_continuous->setAccessibleDescription(u"When enabled, keeps generating songs until manually stopped"_s);
    // The queue's continuousModeChanged comes back through refresh, which sets this box under a
    // signal blocker so the change does not echo.
    connect(m_continuous, &QCheckBox::toggled, this, [this](bool on) {
        if (m_songQueue)
            m_songQueue->setContinuousMode(on);
    });
    controls->addWidget(m_continuous);
    // The delay row is shown only in continuous mode (see refresh), sliding in from its top edge.
    m_delayRow = new QWidget(controlsBox);
    auto *delayLayout = new QHBoxLayout(m_delayRow);
    delayLayout->setContentsMargins(0, 0, 0, 0);
    auto *delayLabel = new QLabel(u"Delay"_s, m_delayRow);
    m_delaySlider = new QSlider(Qt::Horizontal, m_delayRow);
    // The range is 1 to 30 seconds, and the page step is also one, so Page Up moves a single
    // second; refreshDelay clamps the queue's value to the same range.
    m_delaySlider->setRange(1, 30);
    m_delaySlider->setSingleStep(1);
    m_delaySlider->setPageStep(1);
    m_delaySlider->setAccessibleName(u"Delay between songs"_s);
    m_delaySlider->setAccessibleDescription(u"Set the pause between generating songs"_s);
    delayLabel->setBuddy(m_delaySlider);
    m_delayText = new QLabel(m_delayRow);
    QFont digits = TextStyles::font(TextStyle::Caption);
    digits.setStyleHint(QFont::Monospace);
    m_delayText->setFont(digits);
    // A fixed width keeps the slider from shifting as the text goes between one and two digits,
    // for example from "9s" to "30s".
    m_delayText->setFixedWidth(30);
    m_delayText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    delayLayout->addWidget(delayLabel);
    delayLayout->addWidget(m_delaySlider, 1);
    delayLayout->addWidget(m_delayText);
    SliderValueText::set(m_delaySlider, delayValueText(m_delaySlider->value()));
    connect(m_delaySlider, &QSlider::valueChanged, this, [this](int value) {
        m_delayText->setText(QString::number(value) + u"s"_s);
        SliderValueText::set(m_delaySlider, delayValueText(value));
        if (m_songQueue && m_songQueue->delayBetweenSongs() != value)
            m_songQueue->setDelayBetweenSongs(value);
    });
    controls->addWidget(m_delayRow);
    column->addWidget(controlsBox);

    // Filter by Genre
    m_genreBox = new QGroupBox(u"Filter by Genre"_s, pane);
    m_genreFlow = new FlowLayout(m_genreBox, 6);
    m_genreFlow->setContentsMargins(m_genreFlow->contentsMargins().left(), 4, m_genreFlow->contentsMargins().right(),
                                    4);
    // Chip ids are positions: 0 is All, and id n is m_genres[n − 1]; rebuildGenres hands them out
    // in that order.
    m_genreGroup = new QButtonGroup(this);
    m_genreGroup->setExclusive(true);
    // The checked state, not the click: a screen reader's toggle checks a chip without one.
    connect(m_genreGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || m_showingGenre || !m_songQueue)
            return;
        // Id 0 clears the filter. m_showingGenre is true while rebuildGenres checks chips from
        // code, so only a user's choice reaches the queue.
        m_songQueue->setGenreFilter(id == 0 ? std::nullopt : std::optional<QString>(m_genres.value(id - 1)));
    });
    column->addWidget(m_genreBox);

    // Generating
    auto *generatingFrame = new QGroupBox;
    auto *generatingTitle = new QHBoxLayout;
    generatingTitle->setSpacing(4);
    // The waveform symbol is one line of the view's font high, so it matches the title text beside
    // it.
    generatingTitle->addWidget(new SymbolView(u"waveform"_s, QFontMetrics(font()).height(),
                                              palette().color(QPalette::WindowText)));
    generatingTitle->addWidget(new QLabel(u"Generating"_s));
    generatingTitle->addStretch();
    // m_generatingBox is the holder that headedBox returns, so refresh shows and hides the header
    // and frame together.
    m_generatingBox = headedBox(generatingTitle, generatingFrame, u"Generating"_s, pane);
    auto *generating = boxLayout(generatingFrame, 10);
    auto *activeRow = new QHBoxLayout;
    activeRow->addWidget(new SymbolView(u"music.note"_s, 16, blue, generatingFrame));
    auto *activeText = new QVBoxLayout;
    activeText->setSpacing(2);
    m_activeLabel = elidedLabel(TextStyle::Subheadline, generatingFrame);
    QFont semibold = m_activeLabel->font();
    semibold.setWeight(QFont::DemiBold);
    m_activeLabel->setFont(semibold);
    m_activeMessage = elidedLabel(TextStyle::Caption, generatingFrame);
    TextStyles::apply(m_activeMessage, TextStyle::Caption, TextForeground::Secondary);
    activeText->addWidget(m_activeLabel);
    activeText->addWidget(m_activeMessage);
    activeRow->addLayout(activeText, 1);
    m_activePercent = styledLabel(QString(), TextStyle::Title3, generatingFrame);
    QFont percentFont = m_activePercent->font();
    percentFont.setWeight(QFont::DemiBold);
    m_activePercent->setFont(percentFont);
    TextStyles::setTextColor(m_activePercent, blue);
    activeRow->addWidget(m_activePercent);
    auto *cancel = new QToolButton(generatingFrame);
    cancel->setObjectName(u"cancelActiveJob"_s);
    cancel->setAccessibleName(u"Cancel current song"_s);
    cancel->setAutoRaise(true);
    cancel->setIcon(Icons::icon(u"xmark.circle.fill"_s, Color::withOpacity(Color::red(), 0.7)));
    // Cancel stops processing, the same call as Stop Queue.
    connect(cancel, &QToolButton::clicked, this, [this] {
        if (m_songQueue)
            m_songQueue->stopProcessing();
    });
    activeRow->addWidget(cancel);
    generating->addLayout(activeRow);
    m_activeProgress = new QProgressBar(generatingFrame);
    // The range is 0 to 1000, so refresh can set progress in tenths of a percent; for example,
    // 0.4567 becomes 456.
    m_activeProgress->setRange(0, 1000);
    m_activeProgress->setTextVisible(false);
    m_activeProgress->setAccessibleName(u"Generation progress"_s);
    generating->addWidget(m_activeProgress);
    column->addWidget(m_generatingBox);

    // Pending
    m_pendingBox = new QGroupBox(pane);
    auto *pending = boxLayout(m_pendingBox, 4);
    m_pendingList = new QListView(m_pendingBox);
    m_pendingList->setObjectName(u"pendingJobs"_s);
    m_pendingList->setAccessibleName(u"Pending"_s);
    m_pendingList->setModel(m_pendingRows);
    // Uniform item sizes let fitList take the height from row 0 alone.
    m_pendingList->setUniformItemSizes(true);
    auto *pendingRow = new SongPendingRow(m_pendingList);
    m_pendingList->setItemDelegate(pendingRow);
    m_pendingList->setMouseTracking(true);
    // Mouse tracking and hover on the viewport make State_MouseOver follow the pointer, which
    // SongPendingRow uses for its hover tint and remove icon.
    m_pendingList->viewport()->setAttribute(Qt::WA_Hover);
    connect(pendingRow, &SongPendingRow::removeRequested, this, [this](const QUuid &id) {
        if (m_songQueue)
            m_songQueue->removeJob(id);
    });
    pending->addWidget(m_pendingList);
    m_pendingEmpty = new QLabel(m_pendingBox);
    m_pendingEmpty->setObjectName(u"pendingFilterEmpty"_s);
    m_pendingEmpty->setTextFormat(Qt::PlainText);
    m_pendingEmpty->setWordWrap(true);
    TextStyles::apply(m_pendingEmpty, TextStyle::Caption, TextForeground::Secondary);
    m_pendingEmpty->hide();
    pending->addWidget(m_pendingEmpty);
    // A second source of remove requests besides the delegate's painted button; both remove by job
    // id, and these buttons also join the tab order.
    m_removeButtons = new PendingRemoveButtons(m_pendingList, m_pendingRows, m_pendingBox);
    connect(m_removeButtons, &PendingRemoveButtons::removeRequested, this, [this](const QUuid &id) {
        if (m_songQueue)
            m_songQueue->removeJob(id);
    });
    // Each change in the remove buttons rebuilds the tab order, so they stay right after the
    // pending list.
    connect(m_removeButtons, &PendingRemoveButtons::buttonsChanged, this, &SongQueueView::orderFocusChain);
    column->addWidget(m_pendingBox);

    // Completed
    auto *finishedFrame = new QGroupBox;
    auto *finished = boxLayout(finishedFrame, 4);
    auto *finishedHeader = new QHBoxLayout;
    m_finishedTitle = new QLabel;
    // No parent yet: the header layout goes into the holder in headedBox, which gives the button
    // its parent.
    auto *clear = makeButton(u"Clear"_s, u"Clear completed"_s, u"Remove all completed songs from the queue list"_s,
                             nullptr);
    clear->setToolTip(u"Remove completed items from list — songs are already saved to Library"_s);
    clear->setFont(TextStyles::font(TextStyle::Caption));
    ButtonStyles::makeSmall(clear);
    connect(clear, &QPushButton::clicked, this, [this] {
        if (m_songQueue)
            m_songQueue->clearFinished();
    });
    finishedHeader->addWidget(m_finishedTitle);
    finishedHeader->addStretch();
    finishedHeader->addWidget(clear);
    m_finishedBox = headedBox(finishedHeader, finishedFrame, u"Completed"_s, pane);
    m_finishedList = new QListView(finishedFrame);
    m_finishedList->setObjectName(u"finishedJobs"_s);
    m_finishedList->setAccessibleName(u"Completed"_s);
    m_finishedList->setModel(m_finishedRows);
    m_finishedList->setItemDelegate(new SongFinishedRow(m_finishedList));
    finished->addWidget(m_finishedList);
    column->addWidget(m_finishedBox);

    // Both lists show every row at full height inside the scrolling pane. They have no scroll
    // bars, frame, selection or focus, so Tab goes to the controls. Their viewports are
    // transparent, and a fixed vertical size policy keeps the height that fitList sets.
    for (QListView *list : {m_pendingList, m_finishedList}) {
        list->setFrameShape(QFrame::NoFrame);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setFocusPolicy(Qt::NoFocus);
        list->viewport()->setAutoFillBackground(false);
        list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Any change in row count, layout or data refits the list; the call after these
        // connections sizes it for rows already present.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(list->model(), signal, this, [this, list] { fitList(list); });
        connect(list->model(), &QAbstractItemModel::modelReset, this, [this, list] { fitList(list); });
        connect(list->model(), &QAbstractItemModel::layoutChanged, this, [this, list] { fitList(list); });
        connect(list->model(), &QAbstractItemModel::dataChanged, this, [this, list] { fitList(list); });
        fitList(list);
    }

    m_emptyState = buildEmptyState(pane);
    column->addWidget(m_emptyState);
    // The stretch keeps the boxes at the top when together they are shorter than the pane.
    column->addStretch();
    return pane;
}

QWidget *SongQueueView::buildEmptyState(QWidget *parent)
{
    auto *empty = new QWidget(parent);
    empty->setObjectName(u"emptyQueue"_s);
    auto *layout = new QVBoxLayout(empty);
    layout->setSpacing(8);
    layout->setContentsMargins(0, 24, 0, 24);
    const QPalette &colors = empty->palette();
    // The symbol is one line of the Title style high.
    const int symbolSize = QFontMetrics(TextStyles::font(TextStyle::Title)).height();
    layout->addWidget(new SymbolView(u"music.note.list"_s, symbolSize,
                                     TextStyles::foreground(TextForeground::Tertiary, colors), empty),
                      0, Qt::AlignHCenter);
    auto *title = new QLabel(u"No songs in queue"_s, empty);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    TextStyles::apply(title, TextStyle::Body, TextForeground::Secondary);
    layout->addWidget(title);
    auto *message = new QLabel(u"Add songs above to start batch generation"_s, empty);
    message->setAlignment(Qt::AlignHCenter);
    message->setWordWrap(true);
    TextStyles::apply(message, TextStyle::Caption, TextForeground::Tertiary);
    layout->addWidget(message);
    return empty;
}

QWidget *SongQueueView::buildDetailPane()
{
    // Page 0 is the idle page and page 1 the active job; refresh picks a page by index, so this
    // order must stay.
    m_detail = new QStackedWidget;
    auto *idle = new QWidget(m_detail);
    idle->setObjectName(u"idleDetail"_s);
    auto *idleLayout = new QVBoxLayout(idle);
    idleLayout->addStretch();
    const QColor tertiary = TextStyles::foreground(TextForeground::Tertiary, palette());
    idleLayout->addWidget(new SymbolView(u"music.quarternote.3"_s, 40, tertiary, idle), 0, Qt::AlignHCenter);
    auto *idleText = new QLabel(u"Queue songs and hit Start"_s, idle);
    TextStyles::setTextColor(idleText, tertiary);
    idleLayout->addWidget(idleText, 0, Qt::AlignHCenter);
    idleLayout->addStretch();
    m_detail->addWidget(idle);

    auto *active = new QWidget(m_detail);
    active->setObjectName(u"activeDetail"_s);
    auto *activeLayout = new QVBoxLayout(active);
    activeLayout->setSpacing(16);
    activeLayout->addStretch();
    activeLayout->addWidget(new ProgressSpinner(ProgressSpinner::Size::large, active), 0, Qt::AlignHCenter);
    m_detailLabel = elidedLabel(TextStyle::Title2, active);
    activeLayout->addWidget(m_detailLabel, 0, Qt::AlignHCenter);
    m_detailMessage = elidedLabel(TextStyle::Callout, active);
    TextStyles::apply(m_detailMessage, TextStyle::Callout, TextForeground::Secondary);
    activeLayout->addWidget(m_detailMessage, 0, Qt::AlignHCenter);
    m_detailProgress = new QProgressBar(active);
    m_detailProgress->setRange(0, 1000);
    m_detailProgress->setTextVisible(false);
    m_detailProgress->setAccessibleName(u"Generation progress"_s);
    m_detailProgress->setFixedWidth(200);
    activeLayout->addWidget(m_detailProgress, 0, Qt::AlignHCenter);
    auto *continuous = new SymbolLabel(u"infinity"_s, u"Continuous mode active"_s, active);
    TextStyles::apply(continuous, TextStyle::Caption);
    TextStyles::setTextColor(continuous, blue);
    // Shown only in continuous mode, by refresh.
    m_detailContinuous = continuous;
    activeLayout->addWidget(m_detailContinuous, 0, Qt::AlignHCenter);
    activeLayout->addStretch();
    m_detail->addWidget(active);
    return m_detail;
}

QString SongQueueView::selectedStrategy() const
{
    return m_selectedStrategy;
}

void SongQueueView::setSelectedStrategy(const QString &name)
{
    // This also reselects the picker row and updates the graph banner.
    m_selectedStrategy = name;
    refreshSelection();
}

void SongQueueView::addSongs(int count)
{
    if (!m_songQueue || !m_backend)
        return;
    const QList<StrategyInfo> &strategies = m_backend->availableStrategies();
    // An empty name is Random, and the queue picks strategies for the batch.
    if (m_selectedStrategy.isEmpty()) {
        m_songQueue->enqueueRandomBatch(count, strategies);
        return;
    }
    const auto found = std::find_if(strategies.cbegin(), strategies.cend(),
                                    [this](const StrategyInfo &s) { return s.name == m_selectedStrategy; });
    // A name the backend no longer offers adds nothing.
    if (found == strategies.cend())
        return;
    QMap<QString, QString> parameters;
    // Article strategies are queued with content_type set to article, and others with no
    // parameters. Each of the count songs is its own enqueue with the same name, label and
    // parameters.
    if (found->contentType == u"article"_s)
        parameters.insert(u"content_type"_s, u"article"_s);
    for (int i = 0; i < count; ++i)
        m_songQueue->enqueue(found->name, found->label, parameters);
}

void SongQueueView::rebuildStrategies()
{
    const QList<StrategyInfo> strategies = m_backend ? m_backend->availableStrategies() : QList<StrategyInfo>();
    auto *items = new QStandardItemModel(m_strategyPicker);
    auto addItem = [items](const QString &text, const QString &name) {
        auto *item = new QStandardItem(text);
        item->setData(name, strategyNameRole);
        items->appendRow(item);
    };
    auto addHeader = [items](const QString &text) {
        auto *item = new QStandardItem(text);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        item->setFlags(Qt::NoItemFlags);
        items->appendRow(item);
    };
    // Random always comes first with an empty name, so the picker has an item even when the
    // backend offers none.
    addItem(u"Random"_s, QString());
    QList<StrategyInfo> conversations;
    QList<StrategyInfo> articles;
    // Any content type other than article counts as a conversation.
    for (const StrategyInfo &strategy : strategies)
        (strategy.contentType == u"article"_s ? articles : conversations).append(strategy);
    if (!conversations.isEmpty()) {
        addHeader(u"Conversations"_s);
        for (const StrategyInfo &strategy : std::as_const(conversations))
            addItem(strategy.available ? strategy.label : strategy.label + u" (needs graph)"_s, strategy.name);
    }
    if (!articles.isEmpty()) {
        addHeader(u"Articles"_s);
        for (const StrategyInfo &strategy : std::as_const(articles))
            addItem(strategy.label, strategy.name);
    }
    m_strategyPicker->setModel(items); // deletes the previous list (its child)
    refreshSelection();
}

void SongQueueView::refreshSelection()
{
    const QList<StrategyInfo> strategies = m_backend ? m_backend->availableStrategies() : QList<StrategyInfo>();
    const auto *items = m_strategyPicker->model();
    int current = 0;
    // Header rows have no flags, so they are never selectable and are skipped. The last selectable
    // row whose name matches wins. With no match, as for a strategy gone from the list, the picker
    // falls back to row 0, Random, while m_selectedStrategy keeps its name.
    for (int row = 0; row < items->rowCount(); ++row) {
        const QModelIndex index = items->index(row, 0);
        if (index.flags().testFlag(Qt::ItemIsSelectable)
            && index.data(strategyNameRole).toString() == m_selectedStrategy)
            current = row;
    }
    m_strategyPicker->setCurrentIndex(current);

    const auto selected = std::find_if(strategies.cbegin(), strategies.cend(),
                                       [this](const StrategyInfo &s) { return s.name == m_selectedStrategy; });
    // The banner shows only for a named strategy that the backend lists as unavailable; Random or
    // an unknown name hides it.
    m_graphBanner->setVisible(!m_selectedStrategy.isEmpty() && selected != strategies.cend() && !selected->available);
}

void SongQueueView::rebuildGenres()
{
    const QStringList genres = m_songQueue ? m_songQueue->availableGenres() : QStringList();
    // Chips are rebuilt only when the genre list changed or none exist yet, so a refresh with the
    // same genres keeps the same chip widgets.
    if (genres != m_genres || m_genreChips.isEmpty()) {
        m_genres = genres;
        qDeleteAll(m_genreChips);
        m_genreChips.clear();
        auto addChip = [this](const QString &text) {
            auto *chip = new GenreChip(text, m_genreBox);
            // The id is the chip's position when it is added: All gets 0 and the nth genre gets n,
            // matching the lookup in the idToggled handler.
            m_genreGroup->addButton(chip, int(m_genreChips.size()));
            m_genreFlow->addWidget(chip);
            chip->show();
            m_genreChips.append(chip);
        };
        addChip(u"All"_s);
        for (const QString &genre : std::as_const(m_genres))
            addChip(SongQueueRowsModel::titleCased(genre));
        // New chips need a place in the tab order.
        orderFocusChain();
    }
    const std::optional<QString> filter = m_songQueue ? m_songQueue->genreFilter() : std::nullopt;
    // Checking chips from code must not write the filter back, so the idToggled handler skips
    // while this is true.
    m_showingGenre = true;
    for (int i = 0; i < m_genreChips.size(); ++i) {
        const bool selected = i == 0 ? !filter.has_value() : filter == m_genres.value(i - 1);
        if (selected)
            m_genreChips[i]->setChecked(true);
    }
    // A filter no chip stands for (a genre no longer queued): none is checked.
    if (filter && !m_genres.contains(*filter)) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while all the chips are cleared.
        m_genreGroup->setExclusive(false);
        for (GenreChip *chip : std::as_const(m_genreChips))
            chip->setChecked(false);
        m_genreGroup->setExclusive(true);
    }
    m_showingGenre = false;
    // The box shows only when some genre exists; the All chip alone is never shown.
    ScreenTransition::setShown(m_genreBox, !m_genres.isEmpty(), jobsChangeDuration, ScreenTransition::Motion::fade,
                               ScreenTransition::Room::closesUp);
}

void SongQueueView::refreshDelay()
{
    if (!m_songQueue)
        return;
    // The blocker keeps setValue from reaching valueChanged, so the label and the text read aloud
    // are set here by hand.
    const QSignalBlocker block(m_delaySlider);
    // A fractional or out-of-range delay is truncated and clamped to the slider's 1 to 30: 45.7
    // shows 30 and 0.5 shows 1, while the queue's own value stays as it was.
    const int seconds = qBound(1, wholePart(m_songQueue->delayBetweenSongs()), 30);
    m_delaySlider->setValue(seconds);
    m_delayText->setText(QString::number(seconds) + u"s"_s);
    SliderValueText::set(m_delaySlider, delayValueText(seconds));
}

void SongQueueView::fitList(QListView *list)
{
    // The rows of one list take their full height; the pane scrolls.
    int height = 0;
    const int rows = list->model()->rowCount();
    // For example, 5 rows of 22 pixels give 110; with no rows the list goes to height 0.
    if (list->uniformItemSizes())
        height = rows > 0 ? rows * list->sizeHintForRow(0) : 0;
    else
        for (int row = 0; row < rows; ++row)
            height += list->sizeHintForRow(row);
    ScreenTransition::setFixedHeight(list, height, jobsChangeDuration);
}

void SongQueueView::orderFocusChain()
{
    // Focusable widgets in the order of the pane's layouts; the remove buttons follow their list.
    QList<QWidget *> chain;
    // Layouts are walked depth first, and a widget's own layout is entered after the widget, so a
    // box comes before its contents.
    std::function<void(QLayout *)> walk = [&](QLayout *layout) {
        for (int i = 0; layout && i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (QWidget *widget = item->widget()) {
                // Also chips and segments that Tab skips while a sibling of their group holds it.
                if (widget->focusPolicy() != Qt::NoFocus)
                    chain.append(widget);
                // The remove buttons go right after the pending list, in their own order from
                // buttons().
                if (widget == m_pendingList) {
                    for (PendingRemoveButton *button : m_removeButtons->buttons())
                        chain.append(button);
                }
                walk(widget->layout());
            } else {
                walk(item->layout());
            }
        }
    };
    walk(m_leftPane->layout());
    // Each pair of neighbours sets the order; a chain of one widget or none sets nothing.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

void SongQueueView::refresh()
{
    SongGenerationQueue *queue = m_songQueue;
    const bool processing = queue && queue->isProcessing();
    const bool continuous = queue && queue->continuousMode();
    const bool connected = m_backend && m_backend->isConnected();
    const bool hasData = m_backend && m_backend->status() && m_backend->status()->hasData;
    // Start is allowed only with at least one pending job (counting every genre), a connected
    // backend and a status that has data.
    const bool startAllowed = queue && !queue->pendingJobs().isEmpty() && connected && hasData;

    // Start and Stop share one place: the focus on the one that goes passes to the one that
    // comes, so a second Space stops what the first started. A Start with nothing to start
    // keeps that focus (answering nothing) rather than passing it on to Continuous Mode.
    QPushButton *leaving = processing ? m_startButton : m_stopButton;
    QPushButton *coming = processing ? m_stopButton : m_startButton;
    // Focus passes only when the leaving button holds it and the coming one is still hidden, that
    // is, on the first refresh after processing flips.
    const bool passFocus = leaving->hasFocus() && coming->isHidden();
    ScreenTransition::setShown(coming, true, processingChangeDuration);
    if (passFocus) {
        // A disabled widget cannot take focus, so the button is enabled first; it was shown just
        // above.
        coming->setEnabled(true);
        coming->setFocus(Qt::OtherFocusReason);
    }
    BusyFocus::setBusy(m_startButton, !startAllowed);
    // The leaving button is hidden only after the coming one has the focus, so the focus never
    // drops to the next widget in the chain.
    ScreenTransition::setShown(leaving, false, processingChangeDuration);
    {
        const QSignalBlocker block(m_continuous);
        // Blocked, so setting the box does not call setContinuousMode back.
        m_continuous->setChecked(continuous);
    }
    ScreenTransition::setShown(m_delayRow, continuous, continuousChangeDuration, ScreenTransition::Motion::slideFromTop,
                               ScreenTransition::Room::closesUp);

    // Genres are rebuilt on every refresh, since both jobsChanged and genreFilterChanged land
    // here.
    rebuildGenres();

    const std::optional<SongGenerationJob> active = queue ? queue->activeJob() : std::nullopt;
    ScreenTransition::setShown(m_generatingBox, active.has_value(), processingChangeDuration,
                               ScreenTransition::Motion::fade, ScreenTransition::Room::closesUp);
    ScreenTransition::setCurrentPage(m_detail, m_detail->widget(active ? 1 : 0), processingChangeDuration);
    // With no active job the labels keep their last texts, while their box and page are hidden.
    if (active) {
        const double progress = active->status.progress();
        // Progress is clamped to 0–1 and scaled to the bars' 0–1000. For example, 0.375 gives 375
        // and the label 37%; NaN gives 0 on the bars and 0% through wholePart.
        const int permille = std::isfinite(progress) ? int(qBound(0.0, progress, 1.0) * 1000) : 0;
        m_activeLabel->setText(active->strategyLabel);
        m_activeMessage->setText(active->progressMessage);
        // An empty message line is hidden, so no blank line stays under the label.
        m_activeMessage->setVisible(!active->progressMessage.isEmpty());
        m_activePercent->setText(QString::number(wholePart(progress * 100)) + u"%"_s);
        m_activeProgress->setValue(permille);
        m_detailLabel->setText(active->strategyLabel);
        m_detailMessage->setText(active->progressMessage);
        m_detailMessage->setVisible(!active->progressMessage.isEmpty());
        m_detailProgress->setValue(permille);
    }
    ScreenTransition::setShown(m_detailContinuous, continuous, continuousChangeDuration);

    // pendingCount is the rows the list shows, after the genre filter; allPending counts every
    // pending job.
    const int pendingCount = m_pendingRows->rowCount();
    const qsizetype allPending = queue ? queue->pendingJobs().size() : 0;
    m_pendingBox->setTitle(u"Pending ("_s + QString::number(pendingCount) + u")"_s);
    // A genre that no pending song has: the box stays and says so, rather than vanishing
    // while Start still has songs to make.
    const bool filteredEmpty = pendingCount == 0 && allPending > 0 && queue->genreFilter().has_value();
    // For example, with a filter on a genre no pending job has and 3 jobs pending elsewhere, the
    // note says 3 songs wait in other genres; 1 takes the singular.
    if (filteredEmpty)
        m_pendingEmpty->setText(u"No pending songs in \u201C"_s + SongQueueRowsModel::titleCased(*queue->genreFilter())
                                + u"\u201D. "_s + QString::number(allPending)
                                + (allPending == 1 ? u" song waits"_s : u" songs wait"_s) + u" in other genres."_s);
    m_pendingEmpty->setVisible(filteredEmpty);
    // The box stays while it has rows or the filtered-empty note.
    ScreenTransition::setShown(m_pendingBox, pendingCount > 0 || filteredEmpty, jobsChangeDuration,
                               ScreenTransition::Motion::fade, ScreenTransition::Room::closesUp);
    const int finishedCount = m_finishedRows->rowCount();
    m_finishedTitle->setText(u"Completed ("_s + QString::number(finishedCount) + u")"_s);
    ScreenTransition::setShown(m_finishedBox, finishedCount > 0, jobsChangeDuration, ScreenTransition::Motion::fade,
                               ScreenTransition::Room::closesUp);
    // The empty state shows when there is no queue or its jobs list is empty.
    ScreenTransition::setShown(m_emptyState, !queue || queue->jobs().isEmpty(), jobsChangeDuration,
                               ScreenTransition::Motion::fade, ScreenTransition::Room::closesUp);
}

void SongQueueView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The accent comes with the window's palette.
    if (event->type() == QEvent::PaletteChange && m_startButton)
        makeProminent(m_startButton, Color::platformAccent(palette()));
}

void SongQueueView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A load starts only on a show the application causes (not a spontaneous one from the window
    // system) and only while no strategies are known.
    if (!event->spontaneous() && m_backend && m_backend->availableStrategies().isEmpty())
        loadStrategies();
}

void SongQueueView::refreshStrategiesFailure()
{
    const std::optional<QString> failure =
        m_backend ? m_backend->loadFailure(u"list_strategies"_s) : std::optional<QString>();
    // A failure is shown after a fixed lead-in; no failure clears the notice.
    m_strategiesFailure->setFailure(failure ? std::optional(u"Could not load the strategies: "_s + *failure)
                                            : std::nullopt);
}

QCoro::Task<> SongQueueView::loadStrategies()
{
    // A QPointer becomes null if the backend is destroyed while the request is awaited.
    QPointer<BackendViewModel> backend = m_backend;
    try {
        auto request = backend->listStrategies();
        // The result is not read here; the strategies and any failure reach the screen through the
        // backend's signals.
        co_await request;
    } catch (...) {
        // listStrategies logs its own failures
    }
}
