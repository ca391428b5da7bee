/*
 * Holds the Explore screen's choices and result, and runs its actions against the backend and the
 * queue. Each setter goes through assign, which emits its change signal only when the value
 * differs. generate builds request parameters from the fields and starts runGenerate as a detached
 * coroutine. On success the coroutine sets the song, clears the pending node ids, shows the saved
 * badge and reloads the song list. isGenerating is cleared only when the badge timer fires, so
 * Generate stays disabled until then. An error ends the run at once with an error message.
 */
#include "ExploreModel.h"

#include "ExploreRequest.h"
#include "SongGenerationQueue.h"
#include "bridge/AppError.h"
#include "bridge/BackendViewModel.h"
#include "bridge/records/BackendStatus.h"
#include "bridge/records/SongSummary.h"
#include "bridge/records/SourceStatusInfo.h"
#include "bridge/records/StrategyInfo.h"
#include "bridge/records/VectorContact.h"

#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;

ExploreModel::ExploreModel(BackendViewModel *backend, SongGenerationQueue *queue, QObject *parent)
    : QObject(parent), m_backend(backend), m_queue(queue)
{
    // The result follows changes made to it anywhere in the application.
    if (backend) {
        connect(backend, &BackendViewModel::songChanged, this, [this](const Song &changed) {
            // Only a song whose id equals the shown song's id replaces it; a shown song without an
            // id is never updated this way.
            if (m_song && m_song->id && m_song->id == changed.id)
                setSong(changed);
        });
    }
}

template <typename T>
void ExploreModel::assign(T &member, std::type_identity_t<T> value, ChangeSignal changed)
{
    // std::type_identity_t makes T come from the member alone, so a plain value can fill an
    // optional member. Equal values return without emitting, so repeated setter calls stay silent.
    if (member == value)
        return;
    member = std::move(value);
    Q_EMIT(this->*changed)();
}

void ExploreModel::setContentSource(ContentSource source)
{
    assign(m_fields.contentSource, source, &ExploreModel::contentSourceChanged);
}

void ExploreModel::setCreativeMode(CreativeMode mode)
{
    assign(m_fields.creativeMode, mode, &ExploreModel::creativeModeChanged);
}

void ExploreModel::setPrompt(const QString &prompt)
{
    assign(m_fields.prompt, prompt, &ExploreModel::promptChanged);
}

void ExploreModel::setSelectedPerson(const std::optional<QString> &person)
{
    assign(m_fields.selectedPerson, person, &ExploreModel::selectedPersonChanged);
}

void ExploreModel::setTimePeriod(const QString &period)
{
    assign(m_fields.timePeriod, period, &ExploreModel::timePeriodChanged);
}

void ExploreModel::setGenre(const QString &genre)
{
    assign(m_fields.genre, genre, &ExploreModel::genreChanged);
}

void ExploreModel::setMood(const QString &mood)
{
    assign(m_fields.mood, mood, &ExploreModel::moodChanged);
}

void ExploreModel::setTheme(const QString &theme)
{
    assign(m_fields.theme, theme, &ExploreModel::themeChanged);
}

void ExploreModel::setSelectedArticleCategory(const QString &category)
{
    assign(m_fields.selectedArticleCategory, category, &ExploreModel::selectedArticleCategoryChanged);
}

void ExploreModel::setBpmMin(double bpm)
{
    assign(m_fields.bpmMin, bpm, &ExploreModel::bpmMinChanged);
}

void ExploreModel::setBpmMax(double bpm)
{
    assign(m_fields.bpmMax, bpm, &ExploreModel::bpmMaxChanged);
}

void ExploreModel::setMusicalKey(const QString &key)
{
    assign(m_fields.musicalKey, key, &ExploreModel::musicalKeyChanged);
}

void ExploreModel::setAutoRefine(bool on)
{
    assign(m_fields.autoRefine, on, &ExploreModel::autoRefineChanged);
}

void ExploreModel::setPendingGraphNodeIds(const std::optional<QStringList> &ids)
{
    assign(m_fields.pendingGraphNodeIds, ids, &ExploreModel::pendingGraphNodeIdsChanged);
}

void ExploreModel::setIsGenerating(bool generating)
{
    assign(m_isGenerating, generating, &ExploreModel::isGeneratingChanged);
}

void ExploreModel::setSong(const std::optional<Song> &song)
{
    assign(m_song, song, &ExploreModel::songChanged);
}

void ExploreModel::setError(const std::optional<QString> &error)
{
    assign(m_error, error, &ExploreModel::errorChanged);
}

void ExploreModel::setShowSavedBadge(bool show)
{
    assign(m_showSavedBadge, show, &ExploreModel::showSavedBadgeChanged);
}

bool ExploreModel::conversationDataExists() const
{
    return m_backend && m_backend->status() && m_backend->status()->hasData;
}

bool ExploreModel::articlesExist() const
{
    return m_backend && m_backend->sourceStatus() && m_backend->sourceStatus()->totalArticles != 0;
}

bool ExploreModel::generateEnabled() const
{
    // Generation needs a connected backend and no run in progress. Beyond that, the chosen source
    // must have data: conversations need a status with hasData, and articles need a nonzero
    // article count.
    if (m_isGenerating || !m_backend || !m_backend->isConnected())
        return false;
    if (m_fields.contentSource == ContentSource::conversations)
        return conversationDataExists();
    return articlesExist();
}

bool ExploreModel::addToQueueEnabled() const
{
    return m_backend && m_backend->isConnected() && conversationDataExists();
}

void ExploreModel::generate()
{
    // isGenerating goes true before the request, so generateEnabled turns false at once; an error
    // from a previous run is cleared.
    setIsGenerating(true);
    setError(std::nullopt);
    runGenerate(ExploreRequest::exploreParams(m_fields));
}

QCoro::Task<> ExploreModel::runGenerate(JSONValue params)
{
    // The coroutine may resume after the model or backend is gone, so both are held through
    // QPointer and checked after each co_await before use.
    QPointer<ExploreModel> self(this);
    QPointer<BackendViewModel> backend = m_backend;
    std::optional<QString> failure;
    try {
        if (!backend)
            co_return;
        auto call = backend->explore(params);
        Song song = co_await call;
        if (!self)
            co_return;
        self->setSong(song);
        // With the node ids cleared, the next Generate no longer sends them as inspired_by.
        self->setPendingGraphNodeIds(std::nullopt);
        self->setShowSavedBadge(true);
        if (backend) {
            auto reload = backend->listSongs();
            co_await reload;
        }
        if (!self)
            co_return;
        // A timer of the model rather than a suspended task: a model that goes meanwhile
        // drops it.
        ExploreModel *model = self.data();
        QTimer::singleShot(model->m_savedBadgeDuration, Qt::PreciseTimer, model, [model] {
            model->setShowSavedBadge(false);
            model->setIsGenerating(false);
        });
        co_return;
    } catch (const AppError &error) {
        // The error text is AppError's localized description, else the exception's message, else a
        // fixed text. Any of these ends the run at once without the badge.
        failure = error.localizedDescription();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = u"Unknown error"_s;
    }
    if (!self)
        co_return;
    self->setError(failure);
    self->setIsGenerating(false);
}

void ExploreModel::continueInChat()
{
    if (m_song)
        Q_EMIT continueInChatRequested(ExploreRequest::continueInChatPrompt(*m_song));
}

void ExploreModel::takePayload(const TabNavigationPayload &payload)
{
    // Mode is always forced to Guided. Person, theme, mood and prompt change only when the payload
    // carries them. The node ids are always replaced, so a payload without ids clears earlier
    // ones.
    setCreativeMode(CreativeMode::guided);
    if (payload.person)
        setSelectedPerson(payload.person);
    if (payload.theme)
        setTheme(*payload.theme);
    if (payload.emotion)
        setMood(*payload.emotion);
    if (payload.prompt)
        setPrompt(*payload.prompt);
    setPendingGraphNodeIds(payload.graphNodeIds);
}

void ExploreModel::refreshOnShow()
{
    runRefresh();
}

QCoro::Task<> ExploreModel::runRefresh()
{
    QPointer<BackendViewModel> backend = m_backend;
    if (!backend)
        co_return;
    // Failures are swallowed so the screen still shows, and the status stays as it was.
    try {
        auto refresh = backend->fetchSourceStatus();
        co_await refresh;
    } catch (...) {
        // fetchSourceStatus logs its own failures
    }
}

void ExploreModel::addToQueue()
{
    if (m_queue)
        m_queue->enqueue(QString(), ExploreRequest::queueLabel(m_fields), ExploreRequest::queueParameters(m_fields));
}
