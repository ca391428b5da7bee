#pragma once

#include "bridge/models/RecordListModel.h"
#include "bridge/records/ContentSourceInfo.h"
#include "sources/core/DefaultFeedSelection.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class FailureNotice;
class BackendViewModel;
class EditSourceSheet;
class FailureNotice;
class PasteTextSheet;
class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SourceListView;
struct FeedInfo;

// The articles-and-feeds screen: Quick Add (an address or a pasted text), the default
// feeds to tick and add, the sources with their hover actions and edit sheet, the totals,
// and a right pane that shows the backend's progress while articles are fetched.
class SourcesView : public QWidget
{
    Q_OBJECT

public:
    explicit SourcesView(BackendViewModel *backend, QWidget *parent = nullptr);
    ~SourcesView() override;

    // The lines of the Quick Add box; none while hidden.
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &successMessage() const { return m_successMessage; }
    // An address add runs / a refresh of all sources runs / a pass over ticked feeds runs.
    bool isAdding() const { return m_isAdding; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isAddingFeeds() const { return m_isAddingFeeds; }
    const DefaultFeedSelection &selectedDefaultFeeds() const { return m_selection; }
    // The sources whose last refresh failed (source id → reason).
    const QMap<QString, QString> &refreshFailures() const { return m_refreshFailures; }

    SourceListView *sourceList() const { return m_sourceList; }
    PasteTextSheet *pasteSheet() const { return m_pasteSheet; }
    // The open edit sheet, null when none.
    EditSourceSheet *editSheet() const;
    // The source the edit sheet was last opened for.
    const std::optional<ContentSourceInfo> &editingSource() const { return m_editingSource; }

    // The operations of the buttons, started without waiting.
    void addURL();
    void addPastedText();
    void refreshAll();
    void addSelectedFeeds();
    // The rows' actions.
    void toggleSource(const ContentSourceInfo &source);
    void editSource(const ContentSourceInfo &source);
    void removeSource(const ContentSourceInfo &source);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> doAddURL();
    QCoro::Task<> doAddPastedText();
    QCoro::Task<> doRefreshAll();
    QCoro::Task<> doAddSelectedFeeds();
    QCoro::Task<> doToggle(QString id, QString name, bool enabled);
    QCoro::Task<> doRemove(QString id, QString name);

    QWidget *buildQuickAdd();
    QWidget *buildDefaultFeeds();
    QWidget *buildActiveSources();
    QWidget *buildStats();
    QWidget *buildRightPanel();

    void setError(std::optional<QString> error);
    void setEnabledKeepingFocus(QAbstractButton *button, bool enabled);
    void setRefreshFailures(QMap<QString, QString> failures);
    void setSuccessMessage(std::optional<QString> message);
    void setAdding(bool adding);
    void setRefreshing(bool refreshing);
    void setAddingFeeds(bool adding);
    void refreshQuickAdd();
    void rebuildFeedRows();
    void refreshChips();
    void refreshSources();
    void refreshLoadFailure();
    void refreshStats();
    void refreshRightPanel();
    void pressChip(const FeedInfo &feed);

    QPointer<BackendViewModel> m_backend;
    RecordListModel<ContentSourceInfo> *m_sources;
    DefaultFeedSelection m_selection;
    std::optional<QString> m_error;
    std::optional<QString> m_successMessage;
    std::optional<ContentSourceInfo> m_editingSource;
    // The sources whose last refresh failed: id → the backend's reason.
    QMap<QString, QString> m_refreshFailures;
    QPointer<QAbstractButton> m_focusParkedFrom;
    bool m_isAdding = false;
    bool m_isAddingText = false;
    bool m_isRefreshing = false;
    int m_refreshesRunning = 0;
    bool m_isAddingFeeds = false;
    QSet<QString> m_toggling; // sources whose pause or resume is on its way

    // Quick Add
    QLineEdit *m_urlInput = nullptr;
    QComboBox *m_categoryPicker = nullptr;
    QPushButton *m_addButton = nullptr;
    FailureNotice *m_errorLine = nullptr;
    QWidget *m_successLine = nullptr;
    FailureNotice *m_feedsFailure = nullptr;
    FailureNotice *m_loadFailure = nullptr;
    FailureNotice *m_sourceFailure = nullptr;
    QLabel *m_successText = nullptr;
    PasteTextSheet *m_pasteSheet = nullptr;
    QPointer<EditSourceSheet> m_editSheet;

    // Default feeds
    QGroupBox *m_feedsBox = nullptr;
    QVBoxLayout *m_feedRows = nullptr;
    QList<QToolButton *> m_chips;
    QPushButton *m_addFeedsButton = nullptr;

    // Active sources
    QLabel *m_sourcesTitle = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QStackedWidget *m_sourcesContent = nullptr;
    SourceListView *m_sourceList = nullptr;

    // Stats
    QGroupBox *m_statsBox = nullptr;
    QLabel *m_statsTotals = nullptr;
    QLabel *m_statsChunks = nullptr;
    QLabel *m_statsCategories = nullptr;

    // Right panel
    QStackedWidget *m_rightPanel = nullptr;
    QLabel *m_progressMessage = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_readyLine = nullptr;
};
