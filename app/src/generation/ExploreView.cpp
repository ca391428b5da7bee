/*
 * Builds the Explore screen: a splitter with a scrolling left pane of source and mode pickers, the
 * mode's controls, Generate and Add to Queue, progress, error and banner rows, and a right stack
 * that shows a generating view, the result pane or a placeholder. ExploreModel holds every choice
 * and state; widgets forward user actions to it, and each model or backend change signal calls
 * refresh, which derives all widget state again from the model and backend and ends in
 * refreshProgress. Both panes must be built before the shortcuts and signal connections, which use
 * the widgets they create. A payload from another tab is handed to the model and sets a flag that
 * moves focus to the prompt or Generate once the screen shows.
 */
#include "ExploreView.h"

#include "song/SongActionsView.h"
#include "song/SongView.h"

#include "ExploreControls.h"
#include "PromptField.h"
#include "ResultActionsRow.h"
#include "SavedBadge.h"
#include "ScreenTransition.h"
#include "SegmentedPicker.h"
#include "bridge/BackendViewModel.h"
#include "bridge/records/BackendStatus.h"
#include "bridge/records/SongSummary.h"
#include "bridge/records/SourceStatusInfo.h"
#include "bridge/records/StrategyInfo.h"
#include "bridge/records/VectorContact.h"
#include "core/ExploreRequest.h"
#include "shell/AppEvents.h"
#include "shell/PayloadBinding.h"
#include "ui/AlertAccessible.h"
#include "ui/AppResources.h"
#include "ui/ButtonStyles.h"
#include "ui/Color.h"
#include "ui/FailureNotice.h"
#include "ui/Icons.h"
#include "ui/InfoBanner.h"
#include "ui/PaneScrollArea.h"
#include "ui/ProgressSpinner.h"
#include "ui/SymbolView.h"
#include "ui/TextStyles.h"

#include <QCheckBox>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// How long the screen's changes take: of the mode, of generating, of the badge, of the
// error row, of the song shown.
constexpr ScreenTransition::Duration modeChangeDuration{300};
constexpr ScreenTransition::Duration generatingChangeDuration{300};
constexpr ScreenTransition::Duration badgeChangeDuration{200};
constexpr ScreenTransition::Duration errorChangeDuration{200};
constexpr ScreenTransition::Duration songChangeDuration{300};
// Starting width of the left pane; setSizes below keeps only the ratio 320 to 680 and spreads the
// splitter's real width by it.
constexpr int idealLeftWidth = 320;

// Puts the label beside a symbol as tall as one line of the label's caption font, top-aligned so
// it stays by the first line when the text wraps; the label's format, font and colour are set
// here.
QWidget *iconLabel(const QString &symbol, QLabel *label, const QColor &color)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(TextStyles::font(TextStyle::Caption));
    TextStyles::setTextColor(label, color);
    layout->addWidget(new SymbolView(symbol, QFontMetrics(label->font()).height(), color), 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return row;
}

// The artwork in a 100 by 100 circle, or a null pixmap when it is not bundled.
QPixmap circularArtwork(qreal ratio)
{
    QPixmap source(AppResources::artworkPath());
    if (source.isNull())
        return {};
    // Side in device pixels: at ratio 2 the pixmap is 200 by 200, and setting the ratio below
    // makes it lay out as 100 by 100, matching the label's fixed size.
    const int side = qRound(100 * ratio);
    QPixmap result(side, side);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    painter.setOpacity(0.2);
    // Keeping the aspect ratio can leave one side short; a 400 by 200 source at side 200 scales to
    // 200 by 100 and is drawn at y 50, centred inside the circular clip, faded to 20 percent.
    const QPixmap scaled = source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    painter.end();
    result.setDevicePixelRatio(ratio);
    return result;
}

} // namespace

ExploreView::ExploreView(BackendViewModel *backend, ContactResolver *contactResolver, SongGenerationQueue *songQueue,
                         PayloadBinding *incomingPayload, PostSwitchToTab switchToTab, QWidget *parent)
    : QWidget(parent),
      m_backend(backend),
      m_postSwitchToTab(std::move(switchToTab)),
      m_model(new ExploreModel(backend, songQueue, this))
{
    setObjectName(u"ExploreView"_s);
    setWindowTitle(u"Explore"_s);

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    // The left pane goes first: it creates m_generate and m_controls, which the shortcuts and
    // focusNextStep use.
    splitter->addWidget(buildLeftPane(contactResolver, songQueue));
    splitter->addWidget(buildRightPane());
    // Only the right pane has a stretch factor, so extra width from resizing goes to the result
    // side.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({idealLeftWidth, 1000 - idealLeftWidth});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // Generate from anywhere in the window while this screen is the one shown (the tab bar
    // focused too), not only from inside it.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Return and the keypad Enter key report different keys, so each needs its own shortcut;
    // click() does nothing while Generate is disabled, so the shortcuts keep its rules.
    connect(shortcut, &QShortcut::activated, m_generate, &QPushButton::click);
    auto *enterShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    connect(enterShortcut, &QShortcut::activated, m_generate, &QPushButton::click);

    // Each of these signals leads to a full refresh, which reads all state again, so their order
    // and how many arrive does not matter.
    for (auto signal :
         {&ExploreModel::contentSourceChanged, &ExploreModel::creativeModeChanged, &ExploreModel::autoRefineChanged,
          &ExploreModel::isGeneratingChanged, &ExploreModel::errorChanged, &ExploreModel::showSavedBadgeChanged})
        connect(m_model, signal, this, &ExploreView::refresh);
    // showSong hands the new song to both detail views before refresh chooses the page.
    connect(m_model, &ExploreModel::songChanged, this, &ExploreView::showSong);
    connect(m_model, &ExploreModel::continueInChatRequested, this, [this](const QString &prompt) {
        TabNavigationPayload payload;
        payload.prompt = prompt;
        postSwitchToTab(TabSwitchRequest{AppTab::chat, payload});
    });
    // The backend may be null; refresh and refreshProgress then treat it as disconnected with no
    // progress.
    if (backend) {
        for (auto signal : {&BackendViewModel::isConnectedChanged, &BackendViewModel::statusChanged,
                            &BackendViewModel::sourceStatusChanged})
            connect(backend, signal, this, &ExploreView::refresh);
        // Progress changes only touch the progress widgets, not the whole screen.
        for (auto signal : {&BackendViewModel::progressPercentChanged, &BackendViewModel::progressMessageChanged})
            connect(backend, signal, this, &ExploreView::refreshProgress);
    }
    if (incomingPayload) {
        incomingPayload->watch(this, [this](const TabNavigationPayload &payload) {
            m_model->takePayload(payload);
            // The next step after a hand-off is the prompt (or Generate): the focus goes
            // there as the screen shows, never to the mode picker above.
            m_focusNextStep = true;
            // While hidden, the flag stays set and showEvent moves the focus later.
            if (isVisible())
                focusNextStep();
            return true;
        });
    }
    // Brings every widget in line with the model before any signal arrives.
    refresh();
}

QWidget *ExploreView::buildLeftPane(ContactResolver *contactResolver, SongGenerationQueue *songQueue)
{
    // At least 280 wide, and never narrower than the pickers and boxes need.
    auto *scroll = new PaneScrollArea(280);
    // Tab goes through the controls inside; the pane scrolls to the one with the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(u"Song options"_s);
    scroll->setMaximumWidth(450);

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setSpacing(16);
    stack->setAlignment(Qt::AlignTop);

    QStringList sources;
    for (ContentSource source : ContentSources::allCases())
        sources.append(ContentSources::rawValue(source));
    m_sourcePicker = new SegmentedPicker(u"Source"_s, sources);
    m_sourcePicker->setAccessibleName(u"Content source"_s);
    m_sourcePicker->setAccessibleDescription(u"Choose between conversations and articles as source material"_s);
    // Segment indexes follow the allCases order both ways: the index picked is mapped back here,
    // and refresh maps the model's value to an index with indexOf.
    connect(m_sourcePicker, &SegmentedPicker::chosen, this,
            [this](int index) { m_model->setContentSource(ContentSources::allCases().value(index)); });
    stack->addWidget(m_sourcePicker);

    QStringList modes;
    QStringList modeNames;
    for (CreativeMode mode : CreativeModes::allCases()) {
        modes.append(CreativeModes::rawValue(mode));
        // Apart from the Generate button, which is named "Surprise Me" in that mode.
        modeNames.append(CreativeModes::rawValue(mode) + u" mode"_s);
    }
    m_modePicker = new SegmentedPicker(u"Mode"_s, modes);
    // Screen readers hear, for example, "Guided mode" for each segment.
    m_modePicker->setSegmentAccessibleNames(modeNames);
    m_modePicker->setAccessibleName(u"Creative mode"_s);
    m_modePicker->setAccessibleDescription(u"Choose how much control you want over song generation"_s);
    connect(m_modePicker, &SegmentedPicker::chosen, this,
            [this](int index) { m_model->setCreativeMode(CreativeModes::allCases().value(index)); });
    stack->addWidget(m_modePicker);
    // Made here so that Tab follows the pane from top to bottom.
    m_controls = new ExploreControls(m_model, m_backend, contactResolver, songQueue);
    stack->addWidget(m_controls);

    m_autoRefine = new QCheckBox(u"Auto-refine (two-pass)"_s);
    m_autoRefine->setFont(TextStyles::font(TextStyle::Callout));
    m_autoRefine->setToolTip(u"Run a second AI pass to polish the lyrics"_s);
    m_autoRefine->setAccessibleName(u"Auto-refine toggle"_s);
    m_autoRefine->setAccessibleDescription(u"When enabled, runs a second AI pass to polish the lyrics"_s);
    // refresh sets the box back only when it differs from the model.
    connect(m_autoRefine, &QCheckBox::toggled, m_model, &ExploreModel::setAutoRefine);
    stack->addWidget(m_autoRefine);

    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_generate = new QPushButton;
    m_generate->setDefault(true);
    m_generate->setMinimumHeight(32);
    m_generate->setAccessibleDescription(u"Start generating a new song"_s);
    // The disabled colour is the accent at 40 percent opacity; it needs the ARGB hex form, since
    // the default colour name drops alpha.
    m_generate->setStyleSheet(
        u"QPushButton { background-color: %1; color: white; border-radius: 6px; "
        "padding: 6px 14px; } QPushButton:disabled { background-color: %2; }"_s.arg(
            Color::brandAccent().name(), Color::withOpacity(Color::brandAccent(), 0.4).name(QColor::HexArgb)));
    // Retry in the error row calls the same generate.
    connect(m_generate, &QPushButton::clicked, m_model, &ExploreModel::generate);
    buttonRow->addWidget(m_generate);
    m_addToQueue = new QPushButton(Icons::icon(u"text.badge.plus"_s), u"Add to Queue"_s);
    m_addToQueue->setMinimumHeight(32);
    m_addToQueue->setToolTip(u"Queue for batch generation instead of generating now"_s);
    m_addToQueue->setAccessibleName(u"Add to Queue"_s);
    m_addToQueue->setAccessibleDescription(u"Add this song configuration to the generation queue"_s);
    connect(m_addToQueue, &QPushButton::clicked, m_model, &ExploreModel::addToQueue);
    buttonRow->addWidget(m_addToQueue);
    // Shown only while the model is generating.
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small);
    m_spinner->setAccessibleName(u"Generating song"_s);
    buttonRow->addWidget(m_spinner);
    buttonRow->addStretch();
    stack->addWidget(buttons);

    // Shown only for the conversations source when the model has no conversation data, even when
    // disconnected.
    m_missingDataHint =
        iconLabel(u"info.circle"_s, new QLabel(u"Import messages first in Settings"_s), Color::orange());
    stack->addWidget(m_missingDataHint);

    m_progressRow = new QWidget;
    auto *progress = new QVBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(4);
    m_progressLabel = new QLabel;
    m_progressLabel->setTextFormat(Qt::PlainText);
    m_progressLabel->setFont(TextStyles::font(TextStyle::Caption));
    AlertAccessible::expose(m_progressLabel);
    m_progressBar = new QProgressBar;
    // The 0 to 100 range matches the clamp in refreshProgress.
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    progress->addWidget(m_progressLabel);
    progress->addWidget(m_progressBar);
    stack->addWidget(m_progressRow);

    m_errorRow = new QWidget;
    auto *errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(u"generationError"_s);
    errorLayout->addWidget(iconLabel(u"exclamationmark.triangle"_s, m_errorLabel, Color::red()), 1);
    m_retry = new QPushButton(u"Retry"_s);
    m_retry->setAccessibleName(u"Retry generation"_s);
    m_retry->setFont(TextStyles::font(TextStyle::Footnote));
    ButtonStyles::makeSmall(m_retry);
    connect(m_retry, &QPushButton::clicked, m_model, &ExploreModel::generate);
    errorLayout->addWidget(m_retry);
    stack->addWidget(m_errorRow);

    // Both banners show only while connected, for the chosen source when it has no data.
    m_conversationsBanner =
        new InfoBanner(u"bubble.left.and.bubble.right"_s,
                       u"No conversations imported yet. Run 'Ingest Messages' in Settings to get started."_s);
    stack->addWidget(m_conversationsBanner);
    m_articlesBanner =
        new InfoBanner(u"newspaper"_s, u"No articles available. Add RSS feeds or URLs in the Sources tab."_s);
    stack->addWidget(m_articlesBanner);

    scroll->setWidget(content);
    return scroll;
}

QWidget *ExploreView::buildRightPane()
{
    // refresh picks pages by widget, not by index, so the order added here only sets which page
    // shows first.
    m_rightPane = new QStackedWidget;
    m_generatingView = buildGeneratingView();
    m_resultPane = buildResultPane();
    m_placeholder = buildPlaceholder();
    m_rightPane->addWidget(m_generatingView);
    m_rightPane->addWidget(m_resultPane);
    m_rightPane->addWidget(m_placeholder);
    return m_rightPane;
}

QWidget *ExploreView::buildGeneratingView()
{
    auto *view = new QWidget;
    view->setObjectName(u"generatingView"_s);
    auto *layout = new QVBoxLayout(view);
    layout->setSpacing(12);
    layout->addStretch();
    layout->addWidget(new ProgressSpinner(ProgressSpinner::Size::large), 0, Qt::AlignHCenter);
    m_generatingText = new QLabel;
    m_generatingText->setTextFormat(Qt::PlainText);
    m_generatingText->setAlignment(Qt::AlignHCenter);
    m_generatingText->setWordWrap(true);
    TextStyles::apply(m_generatingText, TextStyle::Callout, TextForeground::Secondary);
    layout->addWidget(m_generatingText);
    m_generatingBar = new QProgressBar;
    m_generatingBar->setRange(0, 100);
    m_generatingBar->setTextVisible(false);
    m_generatingBar->setFixedWidth(200);
    layout->addWidget(m_generatingBar, 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

QWidget *ExploreView::buildResultPane()
{
    auto *pane = new QWidget;
    pane->setObjectName(u"resultPane"_s);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_badgeRow = new QWidget;
    m_badgeRow->setAccessibleName(u"Song saved to library"_s);
    auto *badge = new QHBoxLayout(m_badgeRow);
    badge->setContentsMargins(0, 8, 0, 0);
    badge->addStretch();
    badge->addWidget(new SavedBadge);
    badge->addStretch();
    layout->addWidget(m_badgeRow);

    // An edit or a theory operation changes what both detail views show (the song of the
    // screen stays the one that arrived).
    QPointer<ExploreView> self(this);
    m_songView = new SongView(Song(), m_backend, [self](const Song &changed) {
        if (!self)
            return;
        // Both detail views take the edited song; the model's song is left as it arrived.
        self->m_songView->setSong(changed);
        self->m_songActions->setSong(changed);
    });
    layout->addWidget(m_songView, 1);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *library = new QPushButton(Icons::icon(u"music.note.list"_s), u"View in Library"_s);
    library->setAccessibleName(u"View in Library"_s);
    library->setAccessibleDescription(u"Switch to the library tab"_s);
    // Posts through AppEvents directly, not through the callback given to the constructor.
    connect(library, &QPushButton::clicked, this, [] {
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::library, std::nullopt});
    });
    row->addWidget(library);
    auto *chat = new QPushButton(Icons::icon(u"bubble.left.and.text.bubble.right"_s, Qt::white), u"Continue in Chat"_s);
    chat->setAccessibleName(u"Continue in Chat"_s);
    chat->setAccessibleDescription(u"Open a chat session to refine this song"_s);
    chat->setStyleSheet(
        u"QPushButton { background-color: %1; color: white; border-radius: 6px; padding: 4px 12px; }"_s.arg(
            Color::brandAccent().name()));
    connect(chat, &QPushButton::clicked, m_model, &ExploreModel::continueInChat);
    row->addWidget(chat);
    m_songActions = new SongActionsView(Song(), m_backend);
    layout->addWidget(new ResultActionsRow(buttons, m_songActions));
    return pane;
}

QWidget *ExploreView::buildPlaceholder()
{
    auto *view = new QWidget;
    view->setObjectName(u"placeholder"_s);
    auto *layout = new QVBoxLayout(view);
    layout->setSpacing(16);
    layout->addStretch();
    // The artwork is made once at the device pixel ratio of construction; the symbol is made only
    // when no artwork is bundled, so m_placeholderSymbol stays null otherwise and refresh checks
    // it.
    const QPixmap artwork = circularArtwork(devicePixelRatioF());
    if (!artwork.isNull()) {
        auto *image = new QLabel;
        image->setPixmap(artwork);
        image->setFixedSize(100, 100);
        layout->addWidget(image, 0, Qt::AlignHCenter);
    } else {
        m_placeholderSymbol =
            new SymbolView(u"wand.and.stars"_s, 40, TextStyles::foreground(TextForeground::Tertiary, palette()));
        layout->addWidget(m_placeholderSymbol, 0, Qt::AlignHCenter);
    }
    m_placeholderText = new QLabel;
    m_placeholderText->setAlignment(Qt::AlignHCenter);
    m_placeholderText->setWordWrap(true);
    TextStyles::setTextColor(m_placeholderText, Color::brandSecondary());
    layout->addWidget(m_placeholderText);
    layout->addStretch();
    return view;
}

// A callback given to the constructor takes the request; without one the request goes to
// AppEvents.
void ExploreView::postSwitchToTab(const TabSwitchRequest &request)
{
    if (m_postSwitchToTab)
        m_postSwitchToTab(request);
    else
        AppEvents::postSwitchToTab(request);
}

void ExploreView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events from inside the application, such as a tab switch, refresh the model;
    // spontaneous ones from the window system, such as restoring a minimised window, do not.
    if (!event->spontaneous())
        m_model->refreshOnShow();
    if (m_focusNextStep)
        focusNextStep();
}

void ExploreView::focusNextStep()
{
    // Cleared first, so a later show does not move the focus again.
    m_focusNextStep = false;
    QWidget *prompt = m_controls->promptField();
    // isVisibleTo checks visibility inside this screen even before the screen itself is shown; in
    // Surprise Me mode the prompt is not in a shown group, so the focus goes to Generate.
    QWidget *target = prompt && prompt->isVisibleTo(this) && prompt->isEnabled() ? prompt : m_generate;
    target->setFocus(Qt::OtherFocusReason);
}

void ExploreView::refresh()
{
    const bool connected = m_backend && m_backend->isConnected();
    const bool conversations = m_model->contentSource() == ContentSource::conversations;
    const bool surprise = m_model->creativeMode() == CreativeMode::surprise;
    const bool hasArticleStatus =
        m_backend && m_backend->sourceStatus() && m_backend->sourceStatus()->totalArticles >= 1;

    // The source picker appears only when the backend reports at least one article; otherwise the
    // pickers stay on whatever source the model holds.
    m_sourcePicker->setVisible(hasArticleStatus);
    m_sourcePicker->setCurrentIndex(int(ContentSources::allCases().indexOf(m_model->contentSource())));
    m_modePicker->setCurrentIndex(int(CreativeModes::allCases().indexOf(m_model->creativeMode())));
    if (m_autoRefine->isChecked() != m_model->autoRefine())
        m_autoRefine->setChecked(m_model->autoRefine());

    m_generate->setText(surprise ? u"Surprise Me!"_s : u"Generate Song"_s);
    m_generate->setIcon(Icons::icon(surprise ? u"dice"_s : u"wand.and.stars"_s, Qt::white));
    m_generate->setAccessibleName(surprise ? u"Surprise Me"_s : u"Generate Song"_s);
    m_generate->setEnabled(m_model->generateEnabled());
    // Add to Queue is hidden in Surprise Me mode.
    ScreenTransition::setShown(m_addToQueue, !surprise, modeChangeDuration);
    m_addToQueue->setEnabled(m_model->addToQueueEnabled());
    ScreenTransition::setShown(m_spinner, m_model->isGenerating(), generatingChangeDuration);

    m_missingDataHint->setVisible(conversations && !m_model->conversationDataExists());
    if (const auto &error = m_model->error()) {
        // The text changes only while there is an error, so the row keeps its last text as it
        // hides.
        m_errorLabel->setText(*error);
        m_errorRow->setAccessibleName(u"Error: "_s + *error);
    }
    ScreenTransition::setShown(m_errorRow, m_model->error().has_value(), errorChangeDuration,
                               ScreenTransition::Motion::slideFromTop);
    // A new failure is brought into view beside the controls (the pane may be scrolled or too
    // short for it) and announced; the focus stays on the control the user used.
    if (m_model->error() != m_shownError) {
        m_shownError = m_model->error();
        if (m_shownError) {
            FailureNotice::reveal(m_errorRow);
            FailureNotice::announce(m_errorLabel);
        }
    }
    // Retry is disabled while a generation is running.
    m_retry->setEnabled(!m_model->isGenerating());
    m_conversationsBanner->setVisible(conversations && !m_model->conversationDataExists() && connected);
    m_articlesBanner->setVisible(!conversations && !m_model->articlesExist() && connected);

    QWidget *page = m_placeholder;
    // The generating page shows only before any song exists; while a new song generates over an
    // old one, the old result stays and the left pane's spinner shows the work.
    if (m_model->isGenerating() && !m_model->song())
        page = m_generatingView;
    else if (m_model->song())
        page = m_resultPane;
    ScreenTransition::setCurrentPage(m_rightPane, page, songChangeDuration);
    ScreenTransition::setShown(m_badgeRow, m_model->showSavedBadge(), badgeChangeDuration,
                               ScreenTransition::Motion::slideFromTop);
    if (m_placeholderSymbol)
        m_placeholderSymbol->setSymbol(surprise ? u"dice"_s : u"wand.and.stars"_s);
    m_placeholderText->setText(surprise ? u"Hit the button and let Tevrin surprise you"_s
                                        : u"Generate a song to see it here"_s);
    // Progress visibility also depends on isGenerating, so it is refreshed with everything else.
    refreshProgress();
}

void ExploreView::refreshProgress()
{
    const double percent = m_backend ? m_backend->progressPercent() : 0;
    const QString message = m_backend ? m_backend->progressMessage() : QString();
    // NaN or infinity gives 0; otherwise the value is clamped and truncated, so 135.7 gives 100
    // and 42.9 gives 42.
    const int barValue = std::isfinite(percent) ? int(std::clamp(percent, 0.0, 100.0)) : 0;

    // The left progress row shows only while generating and only once there is a stage message.
    ScreenTransition::setShown(m_progressRow, m_model->isGenerating() && !message.isEmpty(),
                               generatingChangeDuration);
    // The stage the user waits on is said to screen readers as it changes.
    const bool stageChanged = m_progressLabel->text() != message;
    m_progressLabel->setText(message);
    if (stageChanged && !message.isEmpty())
        AlertAccessible::sayShown(m_progressLabel);
    m_progressBar->setValue(barValue);

    m_generatingText->setText(message.isEmpty() ? u"Generating..."_s : message);
    // Hidden at zero or below, and for NaN, since every comparison with it is false.
    m_generatingBar->setVisible(percent > 0);
    m_generatingBar->setValue(barValue);
    m_generatingView->setAccessibleName(u"Generating song, "_s + ExploreRequest::wholeNumberText(percent)
                                        + u" percent complete"_s);
}

// When the model has no song, both views keep the last one and refresh switches to the placeholder
// or generating page.
void ExploreView::showSong()
{
    if (const auto &song = m_model->song()) {
        m_songView->setSong(*song);
        m_songActions->setSong(*song);
    }
    refresh();
}
