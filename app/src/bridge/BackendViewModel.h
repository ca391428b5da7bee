#pragma once

#include "BackendSupervisor.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <type_traits>

// Records are declared, not included: a screen includes the records it uses, and a change to
// one record recompiles only those. The nested results that hold records are defined in
// BackendViewModelResults.h.
struct AnalyzeResult;
struct ArticleInfo;
struct AudioAnalysisResult;
struct BackendStatus;
struct ConfigResponse;
struct ContentSourceInfo;
struct ConversationPreview;
struct EmotionSummary;
struct FeedInfo;
struct ForceGraphData;
struct GraphStats;
struct IngestResult;
struct OptionalFeature;
struct PersonSummary;
struct Song;
struct SongSummary;
struct SourceStatusInfo;
struct StrategyInfo;
struct ThemeSummary;
struct VectorContact;
class GenerationProgressSink;
class OwnedWaits;
class WritePolicy;

Q_MOC_INCLUDE("bridge/OptionalFeature.h")
Q_MOC_INCLUDE("bridge/records/BackendStatus.h")
Q_MOC_INCLUDE("bridge/records/ContentSourceInfo.h")
Q_MOC_INCLUDE("bridge/records/EmotionSummary.h")
Q_MOC_INCLUDE("bridge/records/FeedInfo.h")
Q_MOC_INCLUDE("bridge/records/PersonSummary.h")
Q_MOC_INCLUDE("bridge/records/Song.h")
Q_MOC_INCLUDE("bridge/records/SongSummary.h")
Q_MOC_INCLUDE("bridge/records/SourceStatusInfo.h")
Q_MOC_INCLUDE("bridge/records/StrategyInfo.h")
Q_MOC_INCLUDE("bridge/records/ThemeSummary.h")
Q_MOC_INCLUDE("bridge/records/VectorContact.h")

using DefaultFeedMap = QMap<QString, QList<FeedInfo>>;

// The one object through which every screen reaches the backend: it offers every backend
// method as an operation and publishes the backend's state; its BackendSupervisor finds,
// starts, polls, restarts and stops the backend child. Lives on the GUI thread.
class BackendViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(std::optional<BackendStatus> status READ status NOTIFY statusChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString progressStage READ progressStage NOTIFY progressStageChanged)
    Q_PROPERTY(double progressPercent READ progressPercent NOTIFY progressPercentChanged)
    Q_PROPERTY(QString progressMessage READ progressMessage NOTIFY progressMessageChanged)
    Q_PROPERTY(QString streamingText READ streamingText WRITE setStreamingText NOTIFY streamingTextChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming WRITE setIsStreaming NOTIFY isStreamingChanged)
    Q_PROPERTY(QList<VectorContact> contacts READ contacts NOTIFY contactsChanged)
    Q_PROPERTY(QList<PersonSummary> people READ people NOTIFY peopleChanged)
    Q_PROPERTY(QList<ThemeSummary> themes READ themes NOTIFY themesChanged)
    Q_PROPERTY(QList<EmotionSummary> emotions READ emotions NOTIFY emotionsChanged)
    Q_PROPERTY(bool isAutoIngesting READ isAutoIngesting NOTIFY isAutoIngestingChanged)
    Q_PROPERTY(QList<StrategyInfo> availableStrategies READ availableStrategies NOTIFY availableStrategiesChanged)
    Q_PROPERTY(QList<ContentSourceInfo> contentSources READ contentSources NOTIFY contentSourcesChanged)
    Q_PROPERTY(DefaultFeedMap defaultFeeds READ defaultFeeds NOTIFY defaultFeedsChanged)
    Q_PROPERTY(std::optional<SourceStatusInfo> sourceStatus READ sourceStatus NOTIFY sourceStatusChanged)
    Q_PROPERTY(bool isThinking READ isThinking NOTIFY isThinkingChanged)
    Q_PROPERTY(std::optional<Song> lastChatSong READ lastChatSong WRITE setLastChatSong NOTIFY lastChatSongChanged)
    Q_PROPERTY(QList<SongSummary> librarySongs READ librarySongs WRITE setLibrarySongs NOTIFY librarySongsChanged)
    Q_PROPERTY(QList<OptionalFeature> optionalFeatures READ optionalFeatures NOTIFY optionalFeaturesChanged)
    Q_PROPERTY(std::optional<QString> installingExtra READ installingExtra NOTIFY installingExtraChanged)

public:
    using OptionalFeature = ::OptionalFeature;

    // Results holding records; defined in BackendViewModelResults.h.
    struct AudioAnalysisResponse;
    struct MIDIExport;
    struct AudioJobStatus
    {
        QString status; // "unknown" when the backend gave none
        std::optional<QString> audioFile;
    };
    struct LibraryImportCounts
    {
        qint64 imported = 0;
        qint64 skipped = 0;
    };
    struct StudioHandoff
    {
        QString trackId;
        QString url;
    };
    // What a refresh of all sources brought: the new articles, how many sources reported a
    // count, and the sources whose fetch failed (source id → the backend's reason).
    struct SourceRefresh
    {
        qint64 newArticles = 0;
        qsizetype counted = 0;
        QMap<QString, QString> failed;
    };

    static constexpr int maxReconnectAttempts = BackendSupervisor::maxReconnectAttempts;

    explicit BackendViewModel(QObject *parent = nullptr);
    ~BackendViewModel() override;

    // --- published state --------------------------------------------------------------
    bool isConnected() const { return m_isConnected; }
    const std::optional<BackendStatus> &status() const;
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const QString &progressStage() const { return m_progressStage; }
    double progressPercent() const { return m_progressPercent; }
    const QString &progressMessage() const { return m_progressMessage; }
    const QString &streamingText() const { return m_streamingText; }
    bool isStreaming() const { return m_isStreaming; }
    const QList<VectorContact> &contacts() const;
    const QList<PersonSummary> &people() const;
    const QList<ThemeSummary> &themes() const;
    const QList<EmotionSummary> &emotions() const;
    bool isAutoIngesting() const { return m_isAutoIngesting; }
    const QList<StrategyInfo> &availableStrategies() const;
    const QList<ContentSourceInfo> &contentSources() const;
    const DefaultFeedMap &defaultFeeds() const;
    const std::optional<SourceStatusInfo> &sourceStatus() const;
    bool isThinking() const { return m_isThinking; }
    const std::optional<Song> &lastChatSong() const;
    const QList<SongSummary> &librarySongs() const;
    const QList<OptionalFeature> &optionalFeatures() const;
    const std::optional<QString> &installingExtra() const { return m_installingExtra; }

    // How the newest load of a published list or record went, by backend method ("list_songs",
    // "list_contacts", ...): the failure's text while the newest load failed, none once one is
    // answered (and before any was made). The loads themselves never throw; screens say this.
    std::optional<QString> loadFailure(const QString &method) const;
    // Whether a load of the method has been answered since this object was made.
    bool hasLoaded(const QString &method) const;

    // Written by the chat screen (reset before a chat) and the library screen (search).
    void setStreamingText(const QString &text);
    void setIsStreaming(bool streaming);
    void setLastChatSong(const std::optional<Song> &song);
    void setLibrarySongs(const QList<SongSummary> &songs);

    // The generation queue that receives backend progress (held weakly when a QObject).
    void setSongQueue(GenerationProgressSink *queue);
    GenerationProgressSink *songQueue() const;

    // --- supervision (carried out by the supervisor) -------------------------------------
    // Starts the backend child and the start-up poll. Does nothing while a child runs.
    void start();
    // Begins the child's staged end (no wait); waiting calls fail as not running.
    void stop();
    // On quit: ends every child this object started and waits for them — input closed, the
    // child's own exit awaited, then termination signal and, at shutdownGraceMs, kill — and
    // restarts nothing after that.
    // Called from QCoreApplication::aboutToQuit, and the same way when this object is
    // destroyed.
    void shutdown();
    static constexpr int shutdownGraceMs = BackendSupervisor::shutdownGraceMs;

    QString projectRoot() const { return m_supervisor->locator().projectRoot(); }
    QString resolvedDataDirectory() const { return m_supervisor->locator().resolvedDataDirectory(); }
    BackendLocator &locator() { return m_supervisor->locator(); }
    BackendSupervisor &supervisor() { return *m_supervisor; }

    int reconnectAttempts() const { return m_supervisor->reconnectAttempts(); }

    // The request operation: sends one method, restarting a backend that has gone away.
    // A call the gone backend may have handled is sent once more only when the method is
    // safe to resend. A write whose answer was lost (its time-out, or the backend gone after
    // it was sent) is found out as WritePolicy says: it answers as done, or fails as it
    // failed (not done), or with WritePolicy::Unchecked. A request made before the backend
    // is first started waits for the start within its own time-out (it restarts nothing).
    // Throws RPCClientError, WritePolicy::Unchecked or JSONCodingError.
    virtual QCoro::Task<RPCResponse> send(QString method, std::optional<JSONValue> params, double timeout);
    // Whether a method changes nothing in the backend, so that sending it twice is harmless.
    static bool isSafeToResend(const QString &method);
    void clearProgress();
    // Restarts the backend (shared by every call that found it gone at the same time).
    // Throws RPCClientError::processNotRunning when the attempt is refused.
    QCoro::Task<> attemptReconnect();

    // --- start-up operations -------------------------------------------------------------
    QCoro::Task<> fetchStatus();
    QCoro::Task<> autoIngest(); // throws
    // While held (onboarding shows), the start-up import waits; released, a waiting one runs,
    // unless autoIngest() has been called meanwhile.
    void setAutoIngestHeld(bool held);
    bool isAutoIngestHeld() const { return m_autoIngestHeld; }
    QCoro::Task<> listContacts();
    QCoro::Task<> listStrategies();

    // --- message archive and knowledge graph (throw unless noted) --------------------------
    QCoro::Task<IngestResult> ingest(std::optional<QString> contact, std::optional<QString> since,
                                     std::optional<qint64> limit);
    QCoro::Task<AnalyzeResult> analyze(bool force, std::optional<QString> since);
    QCoro::Task<GraphStats> fetchGraphStats();
    QCoro::Task<> listPeople(); // never throws
    QCoro::Task<> listThemes(); // never throws
    QCoro::Task<> listEmotions(); // never throws
    QCoro::Task<ForceGraphData> fetchGraphVisualizationData(qint64 limit);
    QCoro::Task<QString> searchPerson(QString name);
    QCoro::Task<QString> searchTheme(QString theme);
    QCoro::Task<QString> searchEmotion(QString emotion);
    QCoro::Task<QList<ConversationPreview>> previewConversations(std::optional<QString> person, qint64 limit);

    // --- songs, library and chat (throw unless noted) -------------------------------------
    QCoro::Task<QString> chatLyrantis(QString message, QList<QHash<QString, QString>> history);
    QCoro::Task<> listSongs(); // never throws
    QCoro::Task<Song> getSong(QString id);
    QCoro::Task<> deleteSong(QString id);
    QCoro::Task<bool> toggleFavorite(QString id);
    QCoro::Task<QString> exportSong(QString id, QString format);
    QCoro::Task<Song> updateSong(QString id, QMap<QString, JSONValue> fields);
    QCoro::Task<QList<SongSummary>> searchSongs(QString query);
    // Without reloadLibrary the caller reloads the library itself (once for many imports).
    QCoro::Task<Song> importSongFile(QString path, bool reloadLibrary = true);
    QCoro::Task<AudioAnalysisResponse> analyzeAudio(QString path, bool createSong, bool generateMidi,
                                                    bool reloadLibrary = true);
    QCoro::Task<LibraryImportCounts> importLibrary(QString path);
    QCoro::Task<Song> refineSong(QString id);
    QCoro::Task<Song> generateChords(QString id);
    QCoro::Task<Song> generateTabs(QString id);
    QCoro::Task<MIDIExport> exportMIDI(QString id);
    QCoro::Task<QString> exportMusicXML(QString id);
    QCoro::Task<Song> generateEcosystem(QString id, std::optional<QStringList> features);
    QCoro::Task<Song> generateEcosystemWithAudio(QString id, QMap<QString, JSONValue> audioMetadata);
    QCoro::Task<Song> enrichSong(QString id, QStringList features);
    QCoro::Task<QString> generateAudio(QString songId, QString modelQuality, qint64 numVariants);
    QCoro::Task<AudioJobStatus> checkAudioJob(QString jobId);
    QCoro::Task<Song> alignLyrics(QString songId);
    QCoro::Task<Song> duplicateSong(QString id);
    QCoro::Task<QString> exportLibrary();
    QCoro::Task<StudioHandoff> sendToStudio(QString songId, std::optional<QString> studioUrl);
    QCoro::Task<Song> explore(JSONValue params);
    QCoro::Task<Song> createSong(JSONValue fields);

    // --- sources and articles (throw unless noted) ----------------------------------------
    QCoro::Task<> listContentSources(); // never throws
    QCoro::Task<> removeSource(QString id);
    QCoro::Task<> fetchSourceStatus(); // never throws
    QCoro::Task<ContentSourceInfo> updateSource(QString id, std::optional<QString> name,
                                                std::optional<QString> category, std::optional<qint64> refreshInterval,
                                                std::optional<bool> enabled);
    QCoro::Task<SourceRefresh> refreshAllSources();
    QCoro::Task<ArticleInfo> addURLArticle(QString url, QString category);
    QCoro::Task<ArticleInfo> addTextArticle(QString text, QString title, QString category);
    QCoro::Task<> fetchDefaultFeeds(); // never throws
    QCoro::Task<ContentSourceInfo> addSource(QString type, std::optional<QString> url, QString name, QString category,
                                             qint64 refreshInterval);

    // --- configuration and optional features (throw unless noted) --------------------------
    QCoro::Task<ConfigResponse> getConfig();
    QCoro::Task<ConfigResponse> setConfig(QMap<QString, JSONValue> updates);
    QCoro::Task<> checkOptionalDeps(); // never throws
    QCoro::Task<> installOptionalDep(QString extra);

    // --- test seams ------------------------------------------------------------------------
    using Wait = BackendSupervisor::Wait;
    // Multiplies every wait (start-up poll, restart back-off and settle); 1 in the program.
    void setWaitScale(double scale) { m_waitScale = scale; }

Q_SIGNALS:
    void isConnectedChanged();
    void statusChanged();
    void errorMessageChanged();
    void progressStageChanged();
    void progressPercentChanged();
    void progressMessageChanged();
    void streamingTextChanged();
    void isStreamingChanged();
    void contactsChanged();
    void peopleChanged();
    void themesChanged();
    void emotionsChanged();
    void isAutoIngestingChanged();
    void availableStrategiesChanged();
    void contentSourcesChanged();
    void defaultFeedsChanged();
    void sourceStatusChanged();
    void isThinkingChanged();
    void lastChatSongChanged();
    // A song as the backend returned it from a song operation (an update, a theory or
    // enrichment step, a load): every screen showing that song follows it.
    void songChanged(const Song &song);
    // The backend deleted the song: screens and windows showing it, and its stored edit
    // draft, let it go.
    void songDeleted(const QString &id);
    void librarySongsChanged();
    void optionalFeaturesChanged();
    void installingExtraChanged();
    // loadFailure() or hasLoaded() of the method changed.
    void loadStateChanged(const QString &method);

protected:
    // Waits `seconds` times the wait scale. Tests may replace it to record or steer the waits.
    virtual QCoro::Task<> sleepFor(double seconds, Wait kind);
    // The supervision's waits: ended by shutdown() and when this object goes.
    OwnedWaits &waits();

private:
    struct State;
    struct SupervisorHost;

    using ChangeSignal = void (BackendViewModel::*)();
    using Refresh = QCoro::Task<> (BackendViewModel::*)();
    template <typename T>
    void assign(T &member, std::type_identity_t<T> value, ChangeSignal changed);
    // A refresh that never throws: sends `method`, reads a present result with `read` (which
    // may decline with nullopt) into `member`; failures are logged as "<name> failed: …".
    template <typename T>
    QCoro::Task<> refresh(QString name, QString method, double timeout, T State::*member, ChangeSignal changed,
                          std::optional<T> (*read)(const JSONValue &));
    // The same for a list of records, read off the GUI thread when it is large.
    template <typename R>
    QCoro::Task<> refreshList(QString name, QString method, double timeout, QList<R> State::*member,
                              ChangeSignal changed);
    // Sends a method, reads the response with `read` and, after a success, awaits the
    // follow-up refreshes one after the other (while this object lives).
    template <typename T>
    QCoro::Task<T> request(QString method, std::optional<JSONValue> params, double timeout,
                           T (*read)(const RPCResponse &), QList<Refresh> followUps = {});
    // The same for a method whose whole result is read as T (no result: invalidResponse).
    template <typename T>
    QCoro::Task<T> requestRecord(QString method, std::optional<JSONValue> params, double timeout,
                                 QList<Refresh> followUps = {});
    // Awaits the refreshes one after the other; stops when `self` is gone.
    static QCoro::Task<> refreshAfter(QPointer<BackendViewModel> self, QList<Refresh> refreshes);
    // Whether a call of `self` that failed was cut short by the program's own quit (the model
    // shut down or gone): not a failure to report.
    static bool endedByQuit(const QPointer<BackendViewModel> &self);

    // Until start() (or shutdown()), within `timeout` seconds; false when the time ran out.
    QCoro::Task<bool> waitForStart(double timeout);
    // One sending of a method, as send() without finding out a lost write.
    QCoro::Task<RPCResponse> sendOnce(QString method, std::optional<JSONValue> params, double timeout);
    void catchUpLateAnswer(const QString &method, const RPCResponse &response);
    void releaseStartWaiters();

    void setIsConnected(bool connected);
    void setErrorMessage(std::optional<QString> message);
    void setStatus(std::optional<BackendStatus> status);
    void setIsAutoIngesting(bool value);
    void setIsThinking(bool value);
    void setInstallingExtra(std::optional<QString> extra);
    void setLoadOutcome(const QString &method, std::optional<QString> failure);
    void publishSong(const Song &song);
    void applyProgress(const LyrantisProgress &progress);
    void appendStreamedText(const QString &text);
    QCoro::Task<> loadAfterStart();
    QCoro::Task<> runHeldAutoIngest();

    QCoro::Task<QString> search(QString method, QString member, QString value);
    QCoro::Task<Song> songOperation(QString method, std::optional<JSONValue> params, double timeout,
                                    bool clearsProgress, bool refreshesLibrary);

    // The published records (complete types only in the source file).
    std::unique_ptr<State> d;
    std::unique_ptr<SupervisorHost> m_host;
    std::unique_ptr<WritePolicy> m_writes;
    GenerationProgressSink *m_songQueue = nullptr;
    QPointer<QObject> m_songQueueObject; // set when the queue is a QObject
    bool m_songQueueIsObject = false;
    double m_waitScale = 1.0;
    bool m_startRequested = false;

    bool m_isConnected = false;
    std::optional<QString> m_errorMessage;
    QString m_progressStage;
    double m_progressPercent = 0;
    QString m_progressMessage;
    QString m_streamingText;
    bool m_isStreaming = false;
    bool m_isAutoIngesting = false;
    bool m_autoIngestHeld = false;
    bool m_autoIngestWaiting = false;
    bool m_isThinking = false;
    std::optional<QString> m_installingExtra;
    // Closed by the destructor before any member goes.
    std::unique_ptr<BackendSupervisor> m_supervisor;
};
