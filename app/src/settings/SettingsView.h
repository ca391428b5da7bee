#pragma once

#include "settings/core/SettingsForm.h"
#include "ui/seams/Seams.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class FailureNotice;
class AboutSettingsGroup;
class BackendViewModel;
class CustomInstructionsGroup;
class DataPipelineGroup;
class GenerationSettingsGroup;
class McpServerGroup;
class OptionalFeaturesGroup;
class ProviderSettingsGroup;
class QLabel;
class QPushButton;
class QScrollArea;
class StudioSettingsGroup;
class UpdateChecker;
class UpdateSettingsView;

// The settings screen: a form over the backend's configuration, loaded with "get_config"
// once a load has succeeded and sent whole with "set_config" on save, and the data
// pipeline, the code-assistant snippet, the optional features, the update settings and
// the about section. It takes no payload.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    SettingsView(BackendViewModel *backend, UpdateChecker *updateChecker, QWidget *parent = nullptr);
    SettingsView(BackendViewModel *backend, UpdateChecker *updateChecker, Seams seams, QWidget *parent = nullptr);
    ~SettingsView() override;

    const SettingsForm &form() const { return m_form; }
    // A load of the configuration has succeeded.
    bool isLoaded() const { return m_isLoaded; }
    bool isLoading() const { return m_isLoading; }
    bool isSaved() const { return m_saved; }
    // The form differs from the configuration last loaded or saved.
    bool hasUnsavedChanges() const { return m_form != m_cleanForm; }
    const std::optional<QString> &error() const { return m_error; }
    QString mcpConfigSnippet() const;

    QPushButton *saveButton() const { return m_saveButton; }
    ProviderSettingsGroup *providerGroup() const { return m_provider; }
    GenerationSettingsGroup *generationGroup() const { return m_generation; }
    CustomInstructionsGroup *instructionsGroup() const { return m_instructions; }
    StudioSettingsGroup *studioGroup() const { return m_studio; }
    DataPipelineGroup *pipelineGroup() const { return m_pipeline; }
    McpServerGroup *mcpGroup() const { return m_mcp; }
    OptionalFeaturesGroup *featuresGroup() const { return m_features; }
    UpdateSettingsView *updateGroup() const { return m_updates; }
    AboutSettingsGroup *aboutGroup() const { return m_about; }

Q_SIGNALS:
    // A load attempt ended (whether it succeeded: isLoaded()).
    void loadFinished();
    // A save ended (whether it succeeded: isSaved() right after, or error()).
    void saveFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startLoad();
    QCoro::Task<> load();
    QCoro::Task<std::optional<QString>> loadConfig();
    void saveSettings();
    QCoro::Task<> doSave();
    // Where a failure is said: beside Save Settings for a save, below the groups otherwise.
    enum class ErrorPlace { besideSave, belowGroups };
    void setError(std::optional<QString> error, ErrorPlace place = ErrorPlace::belowGroups);
    void revealError();
    void setKeepErrorInView(bool keep);
    void showForm();
    void refresh();

    QPointer<BackendViewModel> m_backend;
    QPointer<UpdateChecker> m_updateChecker;
    Seams m_seams;
    SettingsForm m_form;
    SettingsForm m_cleanForm; // as last loaded or saved
    bool m_isLoaded = false;
    bool m_isLoading = false;
    bool m_loadFailed = false; // the error line tells of a failed load
    bool m_saved = false;
    std::optional<QString> m_error;
    bool m_keepErrorInView = false;
    QMetaObject::Connection m_focusMoves;

    QScrollArea *m_scroll;
    ProviderSettingsGroup *m_provider;
    GenerationSettingsGroup *m_generation;
    CustomInstructionsGroup *m_instructions;
    StudioSettingsGroup *m_studio;
    QPushButton *m_saveButton;
    QWidget *m_savedMark;
    DataPipelineGroup *m_pipeline;
    McpServerGroup *m_mcp;
    OptionalFeaturesGroup *m_features;
    UpdateSettingsView *m_updates;
    AboutSettingsGroup *m_about;
    FailureNotice *m_saveError;
    FailureNotice *m_errorLine;
    QPushButton *m_retryLoad;
};
