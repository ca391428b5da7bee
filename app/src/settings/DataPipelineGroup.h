#pragma once

#include "bridge/records/AnalyzeResult.h"
#include "bridge/records/IngestResult.h"

#include <QCoro/QCoroTask>
#include <QGroupBox>
#include <QPointer>
#include <optional>

class BackendViewModel;
class ProgressRow;
class ProgressSpinner;
class QLabel;
class QPushButton;

// The "Data Pipeline" group: the backend's totals, the message import and the analysis,
// each with its spinner, progress and result. A step's failure goes to the screen's error
// line (failed); starting a step clears it (started).
class DataPipelineGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit DataPipelineGroup(BackendViewModel *backend, QWidget *parent = nullptr);

    bool isIngesting() const { return m_isIngesting; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    const std::optional<IngestResult> &ingestResult() const { return m_ingestResult; }
    const std::optional<AnalyzeResult> &analyzeResult() const { return m_analyzeResult; }

    QPushButton *ingestButton() const { return m_ingestButton; }
    QPushButton *analyzeButton() const { return m_analyzeButton; }

Q_SIGNALS:
    void started();
    void failed(const QString &message);

private:
    void setStepEnabled(QPushButton *button, bool enabled);
    void runIngest();
    void runAnalyze();
    QCoro::Task<> doIngest();
    QCoro::Task<> doAnalyze();
    void refresh();

    QPointer<BackendViewModel> m_backend;
    bool m_isIngesting = false;
    bool m_isAnalyzing = false;
    std::optional<IngestResult> m_ingestResult;
    std::optional<AnalyzeResult> m_analyzeResult;

    QWidget *m_totals;
    QLabel *m_chunks;
    QLabel *m_graph;
    QPushButton *m_ingestButton;
    ProgressSpinner *m_ingestSpinner;
    QLabel *m_ingestText;
    ProgressRow *m_ingestProgress;
    QPushButton *m_analyzeButton;
    QWidget *m_focusHolder = nullptr;
    QPushButton *m_focusParkedFor = nullptr;
    ProgressSpinner *m_analyzeSpinner;
    QLabel *m_analyzeText;
    ProgressRow *m_analyzeProgress;
};
