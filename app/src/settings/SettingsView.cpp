#include "SettingsView.h"

#include "bridge/BackendViewModel.h"
#include "bridge/records/ConfigResponse.h"
#include "settings/AboutSettingsGroup.h"
#include "settings/CustomInstructionsGroup.h"
#include "settings/DataPipelineGroup.h"
#include "settings/GenerationSettingsGroup.h"
#include "settings/McpServerGroup.h"
#include "settings/OptionalFeaturesGroup.h"
#include "settings/ProviderSettingsGroup.h"
#include "settings/SettingsWidgets.h"
#include "settings/StudioSettingsGroup.h"
#include "shell/update/UpdateSettingsView.h"
#include "shell/update/core/UpdateChecker.h"
#include "ui/Color.h"
#include "ui/FailureNotice.h"
#include "ui/InfoBanner.h"
#include "ui/core/ErrorText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QApplication>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int savedMs = 2000;

} // namespace

SettingsView::SettingsView(BackendViewModel *backend, UpdateChecker *updateChecker, QWidget *parent)
    : SettingsView(backend, updateChecker, Seams::current(), parent)
{ }

SettingsView::SettingsView(BackendViewModel *backend, UpdateChecker *updateChecker, Seams seams, QWidget *parent)
    : QWidget(parent),
      m_backend(backend),
      m_updateChecker(updateChecker),
      m_seams(std::move(seams)),
      m_scroll(new QScrollArea(this))
{
    setObjectName(u"SettingsView"_s);
    setWindowTitle(u"Settings"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes through the settings inside; the page scrolls to the one with the focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAccessibleName(u"Settings"_s);
    outer->addWidget(m_scroll);

    auto *page = new QWidget;
    page->setObjectName(u"settingsPage"_s);
    auto *stack = new QVBoxLayout(page);
    stack->setSpacing(24);
    stack->setContentsMargins(20, 20, 20, 20);

    stack->addWidget(new InfoBanner(u"key"_s,
                                    u"Only configure keys for providers you plan to use. Keys set here apply for this "
                                    u"session. To persist across restarts, add them to the .env file."_s,
                                    page));

    m_provider = new ProviderSettingsGroup(&m_form, page);
    stack->addWidget(m_provider);
    m_generation = new GenerationSettingsGroup(&m_form, page);
    stack->addWidget(m_generation);
    m_instructions = new CustomInstructionsGroup(&m_form, page);
    stack->addWidget(m_instructions);
    m_studio = new StudioSettingsGroup(&m_form, m_seams, page);
    stack->addWidget(m_studio);

    // The save row.
    auto *saveRow = new QHBoxLayout;
    m_saveButton = new QPushButton(u"Save Settings"_s, page);
    m_saveButton->setDefault(false);
    m_saveButton->setAutoDefault(false);
    m_saveButton->setAccessibleName(u"Save Settings"_s);
    m_saveButton->setAccessibleDescription(u"Save all configuration changes"_s);
    m_saveButton->setToolTip(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText));
    SettingsWidgets::makeProminent(m_saveButton);
    saveRow->addWidget(m_saveButton, 0, Qt::AlignVCenter);
    QLabel *savedText = nullptr;
    m_savedMark = SettingsWidgets::symbolLabel(u"checkmark.circle.fill"_s, u"Saved"_s, TextStyle::Callout,
                                               Color::green(), page, &savedText);
    m_savedMark->setObjectName(u"savedMark"_s);
    savedText->setAccessibleName(u"Settings saved successfully"_s);
    m_savedMark->setVisible(false);
    saveRow->addWidget(m_savedMark, 0, Qt::AlignVCenter);
    // A failed save is said beside the button that failed.
    m_saveError = new FailureNotice(page);
    m_saveError->setObjectName(u"saveSettingsErrorLine"_s);
    m_saveError->label()->setObjectName(u"saveSettingsError"_s);
    saveRow->addWidget(m_saveError, 1, Qt::AlignVCenter);
    saveRow->addStretch(0);
    stack->addLayout(saveRow);

    m_pipeline = new DataPipelineGroup(backend, page);
    stack->addWidget(m_pipeline);
    m_mcp = new McpServerGroup(backend, m_seams, page);
    stack->addWidget(m_mcp);
    m_features = new OptionalFeaturesGroup(backend, m_seams, page);
    stack->addWidget(m_features);
    m_updates = new UpdateSettingsView(updateChecker, page);
    stack->addWidget(m_updates);
    m_about = new AboutSettingsGroup(m_seams, page);
    stack->addWidget(m_about);

    m_errorLine = new FailureNotice(page);
    m_errorLine->setObjectName(u"settingsErrorLine"_s);
    m_errorLine->label()->setObjectName(u"settingsError"_s);
    stack->addWidget(m_errorLine);
    // A configuration that could not be loaded is asked for again from here.
    m_retryLoad = new QPushButton(u"Retry"_s, page);
    m_retryLoad->setObjectName(u"retryConfigLoad"_s);
    m_retryLoad->setAutoDefault(false);
    m_retryLoad->setVisible(false);
    connect(m_retryLoad, &QPushButton::clicked, this, [this] { startLoad(); });
    stack->addWidget(m_retryLoad, 0, Qt::AlignLeft);
    stack->addStretch(1);
    m_scroll->setWidget(page);
    // While an error is held in view, the page growing or shrinking above it brings it back
    // (once the scroll area has set its new range); the user scrolling ends the hold.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_keepErrorInView)
            QTimer::singleShot(0, this, &SettingsView::revealError);
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { setKeepErrorInView(false); });

    connect(m_saveButton, &QPushButton::clicked, this, &SettingsView::saveSettings);
    // Active only while the screen is showing.
    auto *save = new QShortcut(QKeySequence::Save, this);
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (m_saveButton->isEnabled())
            saveSettings();
    });
    connect(m_pipeline, &DataPipelineGroup::started, this, [this] { setError(std::nullopt); });
    connect(m_pipeline, &DataPipelineGroup::failed, this, [this](const QString &message) { setError(message); });
    connect(m_provider, &ProviderSettingsGroup::providerChanged, m_mcp, &McpServerGroup::refresh);
    if (backend) {
        connect(backend, &BackendViewModel::isConnectedChanged, this, [this] {
            refresh();
            // A screen showing since before the backend came up loads as soon as it is there.
            if (m_backend && m_backend->isConnected() && isVisible())
                startLoad();
        });
    }
    refresh();
}

SettingsView::~SettingsView() = default;

QString SettingsView::mcpConfigSnippet() const
{
    return m_mcp->mcpConfigSnippet();
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startLoad();
}

void SettingsView::startLoad()
{
    if (m_isLoaded || m_isLoading || !m_backend)
        return;
    m_isLoading = true;
    load();
}

QCoro::Task<> SettingsView::load()
{
    QPointer<SettingsView> self(this);
    std::optional<QString> failure;
    try {
        auto config = loadConfig();
        failure = co_await config;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    if (!self)
        co_return;
    // Only a load that succeeded counts: a failed one is tried again the next time the
    // screen is shown (or the backend comes up), and Save stays off until then.
    if (failure) {
        m_loadFailed = true;
        setError(u"Could not load the configuration: "_s + *failure);
    } else if (m_loadFailed) {
        m_loadFailed = false;
        setError(std::nullopt);
    }
    // The features are checked whether or not the configuration loaded.
    if (m_backend) {
        try {
            auto features = m_backend->checkOptionalDeps();
            co_await features;
        } catch (...) {
            // checkOptionalDeps reports nothing outwardly.
        }
        if (!self)
            co_return;
    }
    m_isLoaded = !failure;
    m_isLoading = false;
    m_retryLoad->setVisible(m_error.has_value() && m_loadFailed); // offered once the load has ended
    refresh();
    Q_EMIT loadFinished();
}

// The failure's text when the configuration could not be loaded; the form keeps its values.
QCoro::Task<std::optional<QString>> SettingsView::loadConfig()
{
    QPointer<SettingsView> self(this);
    std::optional<ConfigResponse> config;
    std::optional<QString> failure;
    try {
        auto call = m_backend->getConfig();
        config = co_await call;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    if (!self || failure)
        co_return failure;
    m_form.load(*config);
    m_cleanForm = m_form;
    showForm();
    co_return std::nullopt;
}

void SettingsView::saveSettings()
{
    if (!m_backend)
        return;
    doSave();
}

QCoro::Task<> SettingsView::doSave()
{
    QPointer<SettingsView> self(this);
    m_saved = false;
    m_savedMark->setVisible(false);
    setError(std::nullopt);
    const QMap<QString, JSONValue> updates = m_form.updates();
    const SettingsForm sent = m_form;
    std::optional<QString> failure;
    try {
        auto call = m_backend->setConfig(updates);
        co_await call;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        setError(failure, ErrorPlace::besideSave);
    } else {
        m_saved = true;
        m_cleanForm = sent;
        m_savedMark->setVisible(true);
        // Saved with Ctrl+S while the save row is scrolled away: the mark is brought into view.
        FailureNotice::reveal(m_savedMark);
        // Each save's timer clears the mark on its own.
        QTimer::singleShot(savedMs, this, [this] {
            m_saved = false;
            m_savedMark->setVisible(false);
        });
    }
    Q_EMIT saveFinished();
}

void SettingsView::setError(std::optional<QString> error, ErrorPlace place)
{
    m_error = std::move(error);
    m_saveError->setFailure(place == ErrorPlace::besideSave ? m_error : std::nullopt);
    m_errorLine->setFailure(place == ErrorPlace::belowGroups ? m_error : std::nullopt);
    m_retryLoad->setVisible(m_error.has_value() && m_loadFailed && !m_isLoading);
    // The notice brings itself into view and is announced; it is kept in view while the page
    // grows or shrinks above it, until the user moves the focus or scrolls.
    setKeepErrorInView(m_error.has_value());
    if (m_error)
        QTimer::singleShot(0, this, &SettingsView::revealError);
}

void SettingsView::setKeepErrorInView(bool keep)
{
    if (keep == m_keepErrorInView)
        return;
    m_keepErrorInView = keep;
    // The user moving the focus ends the hold; a window losing or regaining the focus does not.
    if (keep) {
        m_focusMoves = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            if (old && now)
                setKeepErrorInView(false);
        });
    } else {
        disconnect(m_focusMoves);
    }
}

void SettingsView::revealError()
{
    for (FailureNotice *notice : {m_saveError, m_errorLine}) {
        if (m_keepErrorInView && notice->isVisible())
            m_scroll->ensureWidgetVisible(notice);
    }
}

void SettingsView::showForm()
{
    m_provider->showForm();
    m_generation->showForm();
    m_instructions->showForm();
    m_studio->showForm();
}

void SettingsView::refresh()
{
    m_saveButton->setEnabled(m_isLoaded && m_backend && m_backend->isConnected());
}
