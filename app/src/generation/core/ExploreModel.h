#pragma once

#include "ExploreFields.h"
#include "bridge/JSONValue.h"
#include "bridge/records/Song.h"
#include "shell/TabNavigationPayload.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>
#include <type_traits>

class BackendViewModel;
class SongGenerationQueue;

// The Explore screen's state and actions: the user's choices, one generation at a time with
// its song, error and "saved" badge, queueing the choices as a job, and handing a song to chat.
class ExploreModel : public QObject
{
    Q_OBJECT

public:
    ExploreModel(BackendViewModel *backend, SongGenerationQueue *queue, QObject *parent = nullptr);

    const ExploreFields &fields() const { return m_fields; }
    ContentSource contentSource() const { return m_fields.contentSource; }
    CreativeMode creativeMode() const { return m_fields.creativeMode; }
    const QString &prompt() const { return m_fields.prompt; }
    const std::optional<QString> &selectedPerson() const { return m_fields.selectedPerson; }
    const QString &timePeriod() const { return m_fields.timePeriod; }
    const QString &genre() const { return m_fields.genre; }
    const QString &mood() const { return m_fields.mood; }
    const QString &theme() const { return m_fields.theme; }
    const QString &selectedArticleCategory() const { return m_fields.selectedArticleCategory; }
    double bpmMin() const { return m_fields.bpmMin; }
    double bpmMax() const { return m_fields.bpmMax; }
    const QString &musicalKey() const { return m_fields.musicalKey; }
    bool autoRefine() const { return m_fields.autoRefine; }
    const std::optional<QStringList> &pendingGraphNodeIds() const { return m_fields.pendingGraphNodeIds; }
    bool isGenerating() const { return m_isGenerating; }
    const std::optional<Song> &song() const { return m_song; }
    const std::optional<QString> &error() const { return m_error; }
    bool showSavedBadge() const { return m_showSavedBadge; }

    void setContentSource(ContentSource source);
    void setCreativeMode(CreativeMode mode);
    void setPrompt(const QString &prompt);
    void setSelectedPerson(const std::optional<QString> &person);
    void setTimePeriod(const QString &period);
    void setGenre(const QString &genre);
    void setMood(const QString &mood);
    void setTheme(const QString &theme);
    void setSelectedArticleCategory(const QString &category);
    void setBpmMin(double bpm);
    void setBpmMax(double bpm);
    void setMusicalKey(const QString &key);
    void setAutoRefine(bool on);
    void setPendingGraphNodeIds(const std::optional<QStringList> &ids);

    // Imported conversation data exists (a status has been read and says so).
    bool conversationDataExists() const;
    // The article store holds at least one article.
    bool articlesExist() const;
    // Whether Generate and Add to Queue may be pressed now.
    bool generateEnabled() const;
    bool addToQueueEnabled() const;

    // Starts one "explore" request from the current choices; returns at once.
    void generate();
    // Appends a job built from the current choices to the queue (which is not started).
    void addToQueue();
    // Hands the shown song to the chat tab as a refine prompt (continueInChatRequested).
    void continueInChat();
    // A payload from another tab: Guided mode with its person, theme, emotion, prompt and node ids.
    void takePayload(const TabNavigationPayload &payload);
    // Run each time the screen is shown: refreshes the article status.
    void refreshOnShow();

    // How long the badge stays after the library reload (3 s; tests shorten it).
    void setSavedBadgeDuration(std::chrono::milliseconds duration) { m_savedBadgeDuration = duration; }

Q_SIGNALS:
    void contentSourceChanged();
    void creativeModeChanged();
    void promptChanged();
    void selectedPersonChanged();
    void timePeriodChanged();
    void genreChanged();
    void moodChanged();
    void themeChanged();
    void selectedArticleCategoryChanged();
    void bpmMinChanged();
    void bpmMaxChanged();
    void musicalKeyChanged();
    void autoRefineChanged();
    void pendingGraphNodeIdsChanged();
    void isGeneratingChanged();
    void songChanged();
    void errorChanged();
    void showSavedBadgeChanged();
    // The chat tab should open a new session with this prompt in its composer.
    void continueInChatRequested(const QString &prompt);

private:
    using ChangeSignal = void (ExploreModel::*)();
    template <typename T>
    void assign(T &member, std::type_identity_t<T> value, ChangeSignal changed);

    void setIsGenerating(bool generating);
    void setSong(const std::optional<Song> &song);
    void setError(const std::optional<QString> &error);
    void setShowSavedBadge(bool show);

    QCoro::Task<> runGenerate(JSONValue params);
    QCoro::Task<> runRefresh();

    QPointer<BackendViewModel> m_backend;
    QPointer<SongGenerationQueue> m_queue;
    ExploreFields m_fields;
    bool m_isGenerating = false;
    std::optional<Song> m_song;
    std::optional<QString> m_error;
    bool m_showSavedBadge = false;
    std::chrono::milliseconds m_savedBadgeDuration{3000};
};
