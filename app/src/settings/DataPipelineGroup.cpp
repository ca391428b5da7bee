/*
 * Runs the two backend pipeline steps, ingest and analyze, and shows their state: a totals row,
 * then for each step a button, a spinner, a result caption and a progress row. A run method sets
 * the step's running flag, clears its previous result, emits started, refreshes the widgets and
 * launches a coroutine. The coroutine awaits the backend, stores the result on success, clears the
 * flag, refreshes, and emits failed on an error. refresh rebuilds every visible state from those
 * flags, the stored results and the backend's current status and progress, and it runs on each
 * backend change signal. setStepEnabled keeps the keyboard focus from jumping away while a step's
 * button is disabled.
 */
#include "DataPipelineGroup.h"

#include "bridge/BackendViewModel.h"
#include "bridge/records/BackendStatus.h"
#include "settings/SettingsWidgets.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/Labels.h"
#include "ui/Mnemonic.h"
#include "ui/ProgressRow.h"
#include "ui/ProgressSpinner.h"
#include "ui/core/ErrorText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QPushButton *stepButton(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *button = new QPushButton(Icons::icon(symbol), title, parent);
    // Turning off autoDefault stops the button from becoming the default button that Return
    // presses.
    button->setAutoDefault(false);
    return button;
}

ProgressRow *progressRow(QWidget *parent)
{
    auto *row = new ProgressRow(parent, ProgressRow::TextPlacement::Above);
    TextStyles::apply(row->label(), TextStyle::Caption);
    // Hidden until refresh finds the step running with a progress message.
    row->setVisible(false);
    return row;
}

} // namespace

DataPipelineGroup::DataPipelineGroup(BackendViewModel *backend, QWidget *parent)
    : QGroupBox(u"Data Pipeline"_s, parent), m_backend(backend)
{
    setObjectName(u"pipelineGroup"_s);
    QVBoxLayout *stack = SettingsWidgets::groupStack(this, 16);

    // The whole totals row is hidden by refresh whenever the backend reports no status.
    m_totals = new QWidget(this);
    auto *totals = new QHBoxLayout(m_totals);
    totals->setContentsMargins(0, 0, 0, 0);
    totals->setSpacing(16);
    m_chunks = Labels::make(QString(), TextStyle::Callout, TextForeground::Primary, m_totals);
    m_chunks->setObjectName(u"chunkTotal"_s);
    m_graph = Labels::make(QString(), TextStyle::Callout, TextForeground::Primary, m_totals);
    m_graph->setObjectName(u"graphTotal"_s);
    // Labelled values: the label, then the value.
    const auto labelled = [this, totals](const QString &label, QLabel *value) {
        auto *pair = new QHBoxLayout;
        pair->setSpacing(6);
        pair->addWidget(Labels::make(label, TextStyle::Callout, TextForeground::Secondary, m_totals));
        pair->addWidget(value);
        totals->addLayout(pair);
    };
    labelled(u"Chunks"_s, m_chunks);
    labelled(u"Graph"_s, m_graph);
    totals->addStretch(1);
    stack->addWidget(m_totals);

    // The spinner and text are out-parameters, so each step's members are assigned by the helper.
    const auto stepRow = [this, stack](QPushButton *button, ProgressSpinner *&spinner, QLabel *&text) {
        auto *row = new QHBoxLayout;
        row->addWidget(button);
        spinner = new ProgressSpinner(ProgressSpinner::Size::small, this);
        spinner->setVisible(false);
        row->addWidget(spinner, 0, Qt::AlignVCenter);
        // The result caption stays hidden until the step has finished successfully at least once.
        text = Labels::colored(QString(), TextStyle::Caption, Color::green(), this);
        text->setVisible(false);
        row->addWidget(text, 0, Qt::AlignVCenter);
        row->addStretch(1);
        stack->addLayout(row);
    };

    m_ingestButton = stepButton(u"Ingest Messages"_s, u"arrow.down.doc"_s, this);
    m_ingestButton->setAccessibleName(u"Ingest Messages"_s);
    m_ingestButton->setAccessibleDescription(u"Import and process your text messages"_s);
    stepRow(m_ingestButton, m_ingestSpinner, m_ingestText);
    m_ingestSpinner->setAccessibleName(u"Ingesting messages"_s);
    m_ingestText->setObjectName(u"ingestResult"_s);
    m_ingestProgress = progressRow(this);
    m_ingestProgress->setObjectName(u"ingestProgress"_s);
    stack->addWidget(m_ingestProgress);

    // The title is passed through Mnemonic::escaped because a bare & in button text marks a
    // keyboard shortcut; the accessible name spells it out as "and".
    m_analyzeButton = stepButton(Mnemonic::escaped(u"Analyze & Build Graph"_s), u"brain"_s, this);
    m_analyzeButton->setAccessibleName(u"Analyze and Build Graph"_s);
    m_analyzeButton->setAccessibleDescription(u"Analyze conversations and build the knowledge graph"_s);
    stepRow(m_analyzeButton, m_analyzeSpinner, m_analyzeText);
    m_analyzeSpinner->setAccessibleName(u"Analyzing"_s);
    m_analyzeText->setObjectName(u"analyzeResult"_s);
    m_analyzeProgress = progressRow(this);
    m_analyzeProgress->setObjectName(u"analyzeProgress"_s);
    stack->addWidget(m_analyzeProgress);

    // Holds the focus while the focused step's button is disabled; never a Tab stop.
    m_focusHolder = new QWidget(this);
    m_focusHolder->setObjectName(u"pipelineFocusHolder"_s);
    m_focusHolder->setFocusPolicy(Qt::NoFocus);
    // Zero-sized and with no focus policy, so it can only receive focus through setStepEnabled.
    m_focusHolder->setFixedSize(0, 0);

    connect(m_ingestButton, &QPushButton::clicked, this, &DataPipelineGroup::runIngest);
    connect(m_analyzeButton, &QPushButton::clicked, this, &DataPipelineGroup::runAnalyze);
    // Without a backend no signals are connected, and refresh leaves both buttons disabled.
    if (backend) {
        connect(backend, &BackendViewModel::statusChanged, this, &DataPipelineGroup::refresh);
        connect(backend, &BackendViewModel::isConnectedChanged, this, &DataPipelineGroup::refresh);
        connect(backend, &BackendViewModel::progressMessageChanged, this, &DataPipelineGroup::refresh);
        connect(backend, &BackendViewModel::progressPercentChanged, this, &DataPipelineGroup::refresh);
    }
    refresh();
}

void DataPipelineGroup::runIngest()
{
    // A second click while the step runs, or a missing backend, does nothing.
    if (!m_backend || m_isIngesting)
        return;
    m_isIngesting = true;
    // The earlier result is cleared so that its caption is hidden while this run is in progress.
    m_ingestResult.reset();
    Q_EMIT started();
    refresh();
    // The task is not awaited: it runs up to its first suspension and finishes later, when the
    // backend answers.
    doIngest();
}

void DataPipelineGroup::runAnalyze()
{
    if (!m_backend || m_isAnalyzing)
        return;
    m_isAnalyzing = true;
    m_analyzeResult.reset();
    Q_EMIT started();
    refresh();
    doAnalyze();
}

QCoro::Task<> DataPipelineGroup::doIngest()
{
    // The guard detects a group destroyed while the call was pending, after which no member may be
    // touched.
    QPointer<DataPipelineGroup> self(this);
    std::optional<IngestResult> result;
    QString failure;
    try {
        auto call = m_backend->ingest(std::nullopt, std::nullopt, std::nullopt);
        result = co_await call;
    } catch (...) {
        // Any exception is turned into display text; a failed run leaves the result cleared.
        failure = ErrorText::describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (result)
        m_ingestResult = result;
    // The flag is cleared on success and on failure alike, so refresh enables the button again and
    // returns the focus to it before failed is emitted.
    m_isIngesting = false;
    refresh();
    // Told once the step has ended and its button has the focus back.
    if (!result)
        Q_EMIT failed(failure);
}

QCoro::Task<> DataPipelineGroup::doAnalyze()
{
    QPointer<DataPipelineGroup> self(this);
    std::optional<AnalyzeResult> result;
    QString failure;
    try {
        // The call asks the backend for an analysis with false and no further option.
        auto call = m_backend->analyze(false, std::nullopt);
        result = co_await call;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (result)
        m_analyzeResult = result;
    // The flag is cleared on success and on failure alike, so refresh enables the button again and
    // returns the focus to it before failed is emitted.
    m_isAnalyzing = false;
    refresh();
    // Told once the step has ended and its button has the focus back.
    if (!result)
        Q_EMIT failed(failure);
}

// A step's button is disabled while its step runs. Disabling the focused button would hand the
// focus to the next control (a following Space would start that) and scroll the page to it, so the
// focus waits on the group, where it is, and goes back to the button once it is enabled again.
void DataPipelineGroup::setStepEnabled(QPushButton *button, bool enabled)
{
    // With no change there is nothing to do and the focus is left alone.
    if (enabled == button->isEnabled())
        return;
    if (!enabled && button->hasFocus()) {
        m_focusParkedFor = button;
        // The holder carries the button's name plus ", running", so assistive tools announce the
        // parked focus.
        m_focusHolder->setAccessibleName(button->accessibleName() + u", running"_s);
        m_focusHolder->setFocus(Qt::OtherFocusReason);
    }
    button->setEnabled(enabled);
    if (enabled && m_focusParkedFor == button) {
        m_focusParkedFor = nullptr;
        // The focus returns only if it is still parked; if the user has moved it elsewhere in the
        // meantime, it stays there.
        if (m_focusHolder->hasFocus())
            button->setFocus(Qt::OtherFocusReason);
    }
}

void DataPipelineGroup::refresh()
{
    const BackendViewModel *backend = m_backend;
    // With no backend or no status the totals are hidden and analyze stays disabled.
    const std::optional<BackendStatus> status = backend ? backend->status() : std::nullopt;
    const bool connected = backend && backend->isConnected();

    m_totals->setVisible(status.has_value());
    if (status) {
        m_chunks->setText(QString::number(status->chunkCount));
        m_graph->setText(QString::number(status->graphNodeCount) + u" nodes, "_s
                         + QString::number(status->graphEdgeCount) + u" edges"_s);
    }

    setStepEnabled(m_ingestButton, !m_isIngesting && connected);
    // Analyze also needs the status to report data, so it stays disabled until something has been
    // ingested.
    setStepEnabled(m_analyzeButton, !m_isAnalyzing && connected && status && status->hasData);

    const QString message = backend ? backend->progressMessage() : QString();
    // The backend's percentage becomes a fraction: 45 becomes 0.45.
    const double fraction = backend ? backend->progressPercent() / 100.0 : 0;

    m_ingestSpinner->setVisible(m_isIngesting);
    m_ingestText->setVisible(m_ingestResult.has_value());
    if (m_ingestResult)
        m_ingestText->setText(QString::number(m_ingestResult->chunksCreated) + u" new chunks"_s);
    // Both steps read the same backend message, and each progress row is shown only while its own
    // step runs and the message is not empty.
    m_ingestProgress->setVisible(m_isIngesting && !message.isEmpty());
    m_ingestProgress->setText(message);
    m_ingestProgress->setProgress(fraction);

    m_analyzeSpinner->setVisible(m_isAnalyzing);
    m_analyzeText->setVisible(m_analyzeResult.has_value());
    if (m_analyzeResult)
        m_analyzeText->setText(QString::number(m_analyzeResult->chunksAnalyzed) + u" analyzed"_s);
    m_analyzeProgress->setVisible(m_isAnalyzing && !message.isEmpty());
    m_analyzeProgress->setText(message);
    m_analyzeProgress->setProgress(fraction);
}
