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
#include <QFocusEvent>
#include <QKeyEvent>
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
    saveRow->addStretch(1);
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

    m_errorLine = SettingsWidgets::symbolLabel(u"exclamationmark.triangle"_s, QString(), TextStyle::Callout,
                                               Color::red(), page, &m_errorText);
    m_errorText->setObjectName(u"settingsError"_s);
    m_errorLine->setVisible(false);
    stack->addWidget(m_errorLine);
    stack->addStretch(1);
    m_scroll->setWidget(page);
    page->installEventFilter(this);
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
        setError(failure);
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

void SettingsView::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorText->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
    // The line lies below the last group: it is brought into view and announced, and kept in
    // view while the page grows or shrinks above it, until the user moves the focus or scrolls.
    setKeepErrorInView(m_error.has_value());
    if (m_error) {
        QTimer::singleShot(0, this, &SettingsView::revealError);
        FailureNotice::announce(m_errorText);
    }
}

void SettingsView::setKeepErrorInView(bool keep)
{
    if (keep == m_keepErrorInView)
        return;
    m_keepErrorInView = keep;
    // While the hold lasts, every input of the application is watched for the user's own move.
    if (keep)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void SettingsView::revealError()
{
    if (m_keepErrorInView && m_errorLine->isVisible())
        m_scroll->ensureWidgetVisible(m_errorLine);
}

bool SettingsView::eventFilter(QObject *watched, QEvent *event)
{
    // Once the scroll area has also set its new range.
    if (watched == m_scroll->widget() && event->type() == QEvent::Resize && m_keepErrorInView)
        QTimer::singleShot(0, this, &SettingsView::revealError);
    if (m_keepErrorInView && endsTheHold(watched, event))
        setKeepErrorInView(false);
    return QWidget::eventFilter(watched, event);
}

// The user's own move of the focus or of the page: focus by keyboard or pointer, the wheel,
// or a key that scrolls.
bool SettingsView::endsTheHold(QObject *watched, QEvent *event) const
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason
            || reason == Qt::ShortcutFocusReason;
    }
    case QEvent::Wheel:
    case QEvent::MouseButtonPress: {
        auto *widget = qobject_cast<QWidget *>(watched);
        return widget && (widget == m_scroll || m_scroll->isAncestorOf(widget));
    }
    case QEvent::KeyPress: {
        auto *widget = qobject_cast<QWidget *>(watched);
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool scrolls = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home
            || key == Qt::Key_End || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Tab
            || key == Qt::Key_Backtab;
        return scrolls && widget && (widget == m_scroll || m_scroll->isAncestorOf(widget));
    }
    default:
        return false;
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
