#pragma once

#include "generation/core/ExploreModel.h"
#include "shell/TabNavigationPayload.h"
#include "shell/TabSwitchRequest.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class BackendViewModel;
class ContactResolver;
class ExploreControls;
class SongActionsView;
class SongView;
class InfoBanner;
class PayloadBinding;
class ProgressSpinner;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class SavedBadge;
class SegmentedPicker;
class SongGenerationQueue;

// The song-generation (Explore) screen: the user's choices on the left, the running
// generation, the song or a placeholder on the right.
class ExploreView : public QWidget
{
    Q_OBJECT

public:
    using CreativeMode = ::CreativeMode;

    using PostSwitchToTab = std::function<void(const TabSwitchRequest &request)>;

    // Only payloads that arrive at `incomingPayload` while the screen exists are read.
    // `postSwitchToTab` carries "View in Library" and "Continue in Chat" to the tab container.
    ExploreView(BackendViewModel *backend, ContactResolver *contactResolver, SongGenerationQueue *songQueue,
                PayloadBinding *incomingPayload, PostSwitchToTab postSwitchToTab = {}, QWidget *parent = nullptr);

    ExploreModel *model() const { return m_model; }
    CreativeMode creativeMode() const { return m_model->creativeMode(); }
    const std::optional<QString> &selectedPerson() const { return m_model->selectedPerson(); }
    const QString &theme() const { return m_model->theme(); }
    const QString &mood() const { return m_model->mood(); }
    const QString &prompt() const { return m_model->prompt(); }
    const std::optional<QStringList> &pendingGraphNodeIds() const { return m_model->pendingGraphNodeIds(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Puts the focus on the prompt, or on Generate where the mode shows no prompt.
    void focusNextStep();
    QWidget *buildLeftPane(ContactResolver *contactResolver, SongGenerationQueue *songQueue);
    QWidget *buildRightPane();
    QWidget *buildGeneratingView();
    QWidget *buildResultPane();
    QWidget *buildPlaceholder();

    // Brings every part of the screen in line with the model and the backend's state.
    void refresh();
    void refreshProgress();
    void showSong();

    void postSwitchToTab(const TabSwitchRequest &request);

    QPointer<BackendViewModel> m_backend;
    PostSwitchToTab m_postSwitchToTab;
    ExploreModel *m_model;

    SegmentedPicker *m_sourcePicker = nullptr;
    SegmentedPicker *m_modePicker = nullptr;
    ExploreControls *m_controls = nullptr;
    QCheckBox *m_autoRefine = nullptr;
    QPushButton *m_generate = nullptr;
    bool m_focusNextStep = false;
    QPushButton *m_addToQueue = nullptr;
    ProgressSpinner *m_spinner = nullptr;
    QWidget *m_missingDataHint = nullptr;
    QWidget *m_progressRow = nullptr;
    QLabel *m_progressLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_retry = nullptr;
    // The failure last brought into view and announced.
    std::optional<QString> m_shownError;
    InfoBanner *m_conversationsBanner = nullptr;
    InfoBanner *m_articlesBanner = nullptr;

    QStackedWidget *m_rightPane = nullptr;
    QWidget *m_generatingView = nullptr;
    QLabel *m_generatingText = nullptr;
    QProgressBar *m_generatingBar = nullptr;
    QWidget *m_resultPane = nullptr;
    QWidget *m_badgeRow = nullptr;
    SongView *m_songView = nullptr;
    SongActionsView *m_songActions = nullptr;
    QWidget *m_placeholder = nullptr;
    class SymbolView *m_placeholderSymbol = nullptr;
    QLabel *m_placeholderText = nullptr;
};
