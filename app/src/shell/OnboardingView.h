#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class FailureNotice;
class AppContext;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class ProgressRow;
class QStackedWidget;
class SymbolView;

// The first-run wizard: welcome, access, provider and import steps. "Get Started" (or
// "Skip for Now" after a failed import) sets the stored "onboardingComplete" flag, and the
// main window switches to the tab container.
class OnboardingView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int totalSteps = 4;

    struct ProviderChoice
    {
        QString label;
        QString id;
    };
    static const QList<ProviderChoice> &providerChoices();

    explicit OnboardingView(AppContext *context, QWidget *parent = nullptr);

    int currentStep() const { return m_currentStep; }
    void setCurrentStep(int step);
    const QString &selectedProvider() const { return m_selectedProvider; }
    void setSelectedProvider(const QString &id);
    bool isIngesting() const { return m_isIngesting; }
    bool ingestDone() const { return m_ingestDone; }
    const std::optional<QString> &ingestError() const { return m_ingestError; }
    // Why the chosen provider could not be saved by the last import, if it could not.
    const std::optional<QString> &providerError() const { return m_providerError; }

    // The import action of the last step.
    void startImport();

    // "Step N of 4" with ", completed" for steps up to the current one.
    static QString stepAccessibilityLabel(int index, int currentStep);

Q_SIGNALS:
    void currentStepChanged(int step);
    void importStateChanged();

private:
    QWidget *buildWelcomeStep();
    QWidget *buildAccessStep();
    QWidget *buildProviderStep();
    QWidget *buildIngestStep();
    QWidget *buildNavigationBar();
    void refresh();
    void refreshContactsRow();
    void refreshImportState();
    void complete();
    QCoro::Task<> runImport(QString provider);

    QPointer<AppContext> m_context;
    int m_currentStep = 0;
    QString m_selectedProvider;
    bool m_isIngesting = false;
    bool m_ingestDone = false;
    std::optional<QString> m_ingestError;
    std::optional<QString> m_providerError;

    QList<QWidget *> m_dots;
    QStackedWidget *m_steps = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_continueButton = nullptr;
    QPushButton *m_getStartedButton = nullptr;

    QLabel *m_contactsText = nullptr;
    SymbolView *m_contactsCheck = nullptr;
    QButtonGroup *m_providerGroup = nullptr;

    QWidget *m_doneGroup = nullptr;
    QLabel *m_chunkLine = nullptr;
    QWidget *m_runningGroup = nullptr;
    ProgressRow *m_progress = nullptr;
    QWidget *m_idleGroup = nullptr;
    FailureNotice *m_errorRow = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_skipButton = nullptr;
    QLabel *m_providerErrorText = nullptr;
};
