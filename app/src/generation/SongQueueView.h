#pragma once

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QWidget>

class BackendViewModel;
class FlowLayout;
class GenreChip;
class PendingRemoveButtons;
class QButtonGroup;
class FailureNotice;
class InfoBanner;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class SongGenerationQueue;
class SongQueueRowsModel;

// The batch song-generation queue screen: strategy picker and Add buttons, Start/Stop,
// continuous mode and its delay, the genre chips, the running job, and the pending and
// finished jobs as painted lists. Every action is a call on the queue.
class SongQueueView : public QWidget
{
    Q_OBJECT

public:
    SongQueueView(BackendViewModel *backend, SongGenerationQueue *songQueue, QWidget *parent = nullptr);

    // Name of the chosen strategy; empty for Random.
    QString selectedStrategy() const;
    void setSelectedStrategy(const QString &name);
    // Adds `count` jobs of the chosen strategy (random ones for Random).
    void addSongs(int count);

    QListView *pendingList() const { return m_pendingList; }
    QListView *finishedList() const { return m_finishedList; }
    PendingRemoveButtons *pendingRemoveButtons() const { return m_removeButtons; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildLeftPane();
    QWidget *buildEmptyState(QWidget *parent);
    QWidget *buildDetailPane();
    void rebuildStrategies();
    // The picker's current row and the graph banner for the chosen name.
    void refreshSelection();
    void rebuildGenres();
    void refresh();
    void refreshDelay();
    void fitList(QListView *list);
    // Tab follows the left pane's order, also through chips and buttons made later.
    void orderFocusChain();
    QCoro::Task<> loadStrategies();
    void refreshStrategiesFailure();

    QPointer<BackendViewModel> m_backend;
    QPointer<SongGenerationQueue> m_songQueue;
    QString m_selectedStrategy;

    SongQueueRowsModel *m_pendingRows = nullptr;
    SongQueueRowsModel *m_finishedRows = nullptr;

    QComboBox *m_strategyPicker = nullptr;
    InfoBanner *m_graphBanner = nullptr;
    FailureNotice *m_strategiesFailure = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QCheckBox *m_continuous = nullptr;
    QWidget *m_delayRow = nullptr;
    QSlider *m_delaySlider = nullptr;
    QLabel *m_delayText = nullptr;
    QGroupBox *m_genreBox = nullptr;
    FlowLayout *m_genreFlow = nullptr;
    QStringList m_genres;
    QButtonGroup *m_genreGroup = nullptr;
    QList<GenreChip *> m_genreChips;
    bool m_showingGenre = false;
    QWidget *m_generatingBox = nullptr;
    QLabel *m_activeLabel = nullptr;
    QLabel *m_activeMessage = nullptr;
    QLabel *m_activePercent = nullptr;
    QProgressBar *m_activeProgress = nullptr;
    QGroupBox *m_pendingBox = nullptr;
    QListView *m_pendingList = nullptr;
    QLabel *m_pendingEmpty = nullptr; // a genre filter that no pending song matches
    PendingRemoveButtons *m_removeButtons = nullptr;
    QWidget *m_finishedBox = nullptr;
    QLabel *m_finishedTitle = nullptr;
    QListView *m_finishedList = nullptr;
    QWidget *m_leftPane = nullptr;
    QWidget *m_emptyState = nullptr;

    QStackedWidget *m_detail = nullptr;
    QLabel *m_detailLabel = nullptr;
    QLabel *m_detailMessage = nullptr;
    QProgressBar *m_detailProgress = nullptr;
    QWidget *m_detailContinuous = nullptr;
};
