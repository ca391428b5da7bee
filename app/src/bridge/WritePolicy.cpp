/*
 * Decides what to do when a backend call loses its answer, judged per method by what it changes. A
 * fixed table maps each writing method to a Touches kind, and only methods that change nothing may
 * be sent again. before() must run before a write is sent: it records what can later show whether
 * the write took effect, namely the song or source ids already held, or the target song's last
 * stamp and favourite flag, stamps fed in through remember() from songChanged. After a lost
 * answer, settle() reads the backend's current state, rebuilds the answer when the write is shown
 * done, refreshes the view model through catchUp, and otherwise throws for the caller to report.
 */
#include "WritePolicy.h"

#include "AppLog.h"
#include "BackendViewModel.h"
#include "records/ContentSourceInfo.h"
#include "records/Song.h"
#include "records/SongSummary.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// The backend's code for "there is no such song / source".
constexpr qint64 notFoundCode = -32004;

// A song made by a write is one the library did not hold when it was sent, made no earlier
// than this before it was sent (the backend's clock is the machine's).
constexpr qint64 newSongSlackMs = 5000;

// touches() gives nullopt for any method missing here, and settle then handles it as external.
const QHash<QString, WritePolicy::Touches> &writeTable()
{
    using T = WritePolicy::Touches;
    static const QHash<QString, T> table = {
        // the message archive and the knowledge graph
        {u"auto_ingest"_s, T::status},
        {u"ingest"_s, T::status},
        {u"analyze"_s, T::status},
        // songs and the library
        {u"chat_lyrantis"_s, T::newSong},
        {u"explore"_s, T::newSong},
        {u"create_song"_s, T::newSong},
        {u"duplicate_song"_s, T::newSong},
        {u"import_song_file"_s, T::newSong},
        {u"analyze_audio"_s, T::library},
        {u"import_library"_s, T::library},
        {u"delete_song"_s, T::songDeleted},
        {u"toggle_favorite"_s, T::favorite},
        {u"update_song"_s, T::song},
        {u"refine_song"_s, T::song},
        {u"generate_chords"_s, T::song},
        {u"generate_tabs"_s, T::song},
        {u"generate_ecosystem"_s, T::song},
        {u"enrich_song"_s, T::song},
        {u"align_lyrics"_s, T::song},
        {u"generate_midi"_s, T::song},
        {u"export_musicxml"_s, T::song},
        {u"generate_audio"_s, T::external},
        {u"send_to_studio"_s, T::external},
        // sources
        {u"add_source"_s, T::sourceAdded},
        {u"update_source"_s, T::sourceChanged},
        {u"remove_source"_s, T::sourceRemoved},
        {u"refresh_all_sources"_s, T::sources},
        {u"add_url_article"_s, T::sources},
        {u"add_text_article"_s, T::sources},
        // configuration
        {u"set_config"_s, T::settings},
        {u"install_optional_dep"_s, T::features},
    };
    return table;
}

} // namespace

// The methods whose normal answer is the song object, so settle may answer a lost call with the
// song as read back; chat_lyrantis wraps the song with text, and settle builds that answer
// separately.
bool WritePolicy::answersWithSong(const QString &method)
{
    static const QSet<QString> methods = {u"update_song"_s,        u"refine_song"_s, u"generate_chords"_s,
                                          u"generate_tabs"_s,      u"enrich_song"_s, u"align_lyrics"_s,
                                          u"generate_ecosystem"_s, u"create_song"_s, u"duplicate_song"_s,
                                          u"explore"_s,            u"import_song_file"_s};
    return methods.contains(method);
}

namespace {

// nullopt when there are no params or no such member; otherwise whatever stringValue gives for the
// member.
std::optional<QString> textParam(const std::optional<JSONValue> &params, const QString &key)
{
    if (!params)
        return std::nullopt;
    const std::optional<JSONValue> value = params->member(key);
    return value ? value->stringValue() : std::nullopt;
}

// A method may name its song as id or song_id; id wins when both are present.
std::optional<QString> songIdOf(const std::optional<JSONValue> &params)
{
    if (std::optional<QString> id = textParam(params, u"id"_s))
        return id;
    return textParam(params, u"song_id"_s);
}

// A time written without an offset is taken as UTC, so it compares correctly with sentAt, which is
// UTC. A missing or non-string value gives an invalid time.
QDateTime backendTime(const QJsonValue &value)
{
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (time.isValid() && time.timeSpec() == Qt::LocalTime)
        time.setTimeZone(QTimeZone::utc());
    return time;
}

// A success response with the given result, the shape a call returns when the backend answered.
RPCResponse answer(QJsonValue result)
{
    RPCResponse response;
    response.jsonrpc = u"2.0"_s;
    response.result = JSONValue::fromQt(result);
    return response;
}

// A backend object already destroyed counts as a stopped process; a response without a result
// gives a null QJsonValue.
QCoro::Task<QJsonValue> readResult(QPointer<BackendViewModel> backend, QString method,
                                   std::optional<JSONValue> params)
{
    if (!backend)
        throw RPCClientError::processNotRunning();
    auto call = backend->send(std::move(method), std::move(params), 15);
    const RPCResponse response = co_await call;
    co_return response.result ? response.result->qt() : QJsonValue();
}

// The song as the backend holds it; nullopt when it has no such song.
QCoro::Task<std::optional<QJsonObject>> readSong(QPointer<BackendViewModel> backend, QString id)
{
    // Only the backend's not-found error means the song is gone; any other failure propagates, so
    // settle never takes it for a deletion.
    try {
        auto read = readResult(backend, u"get_song"_s, JSONValue::object({{u"id"_s, id}}));
        const QJsonValue song = co_await read;
        co_return song.toObject();
    } catch (const RPCClientError &error) {
        if (error.errorCase() == RPCClientError::Case::serverError && error.payload()
            && error.payload()->code == notFoundCode)
            co_return std::nullopt;
        throw;
    }
}

QCoro::Task<QJsonArray> readList(QPointer<BackendViewModel> backend, QString method)
{
    // A result that is not an array gives an empty array.
    auto read = readResult(backend, std::move(method), std::nullopt);
    const QJsonValue list = co_await read;
    co_return list.toArray();
}

// Whether every member sent in `sent` (those a song answers with) holds that value now.
bool holdsFields(const QJsonObject &song, const QJsonObject &sent)
{
    // A sent null must leave the member absent, not a JSON null; any other sent value must equal
    // the held one. With no comparable member sent it returns false, so sending {title: "A",
    // lyrics: "x"} to a song titled "A" gives true, decided by the title alone.
    static const QSet<QString> comparable = {u"title"_s, u"genre"_s, u"mood"_s,   u"key"_s,      u"notes"_s,
                                             u"person"_s, u"bpm"_s,  u"tags"_s,   u"favorited"_s};
    bool compared = false;
    for (auto it = sent.constBegin(); it != sent.constEnd(); ++it) {
        if (!comparable.contains(it.key()))
            continue;
        const QJsonValue held = song.value(it.key());
        if (it.value().isNull() ? !held.isUndefined() : held != it.value())
            return false;
        compared = true;
    }
    return compared;
}

} // namespace

WritePolicy::WritePolicy(BackendViewModel *backend) : m_backend(backend)
{
    // Every song the view model reports is remembered, so before() can later read the last stamp
    // of a song about to change.
    QObject::connect(backend, &BackendViewModel::songChanged, backend, [this](const Song &song) { remember(song); });
}

void WritePolicy::remember(const Song &song)
{
    // Songs without an id are ignored; a later report of the same id replaces the earlier one.
    if (song.id)
        m_seen.insert(*song.id, Seen{song.updatedAt, song.favorited});
}

// The methods that change nothing in the backend (reads, status, lists, searches, exports
// given back as text). Only these are sent again when the backend went away while one
// waited: the backend may have finished the work before it went, and a method that creates
// or changes data (a song, a source, the settings) would then do it twice.
bool WritePolicy::isSafeToResend(const QString &method)
{
    static const QSet<QString> changesNothing = {
        // start-up and status
        u"status"_s, u"list_contacts"_s, u"list_strategies"_s, u"check_optional_deps"_s, u"get_config"_s,
        // messages and the knowledge graph
        u"preview_conversations"_s, u"graph_stats"_s, u"list_people"_s, u"list_themes"_s, u"list_emotions"_s,
        u"graph_visualization_data"_s, u"search_person"_s, u"search_theme"_s, u"search_emotion"_s,
        // songs and the library
        u"list_songs"_s, u"get_song"_s, u"search_songs"_s, u"export_song"_s, u"export_library"_s,
        u"check_audio_job"_s,
        // sources
        u"list_sources"_s, u"get_source_status"_s, u"get_default_feeds"_s,
    };
    return changesNothing.contains(method);
}

std::optional<WritePolicy::Touches> WritePolicy::touches(const QString &method)
{
    const auto it = writeTable().constFind(method);
    if (it == writeTable().cend())
        return std::nullopt;
    return *it;
}

QStringList WritePolicy::writes()
{
    // Sorted because the order of QHash keys is not defined.
    QStringList methods = writeTable().keys();
    methods.sort();
    return methods;
}

bool WritePolicy::answerLost(const RPCClientError &error)
{
    // A timeout counts as lost, and so does a stopped process only when the backend restarted; a
    // process that is not running without a restart does not count.
    return error.errorCase() == RPCClientError::Case::timeout
        || (error.errorCase() == RPCClientError::Case::processNotRunning && error.backendRestarted());
}

bool WritePolicy::alreadyGone(const QString &method, const RPCClientError &error)
{
    const std::optional<Touches> touched = touches(method);
    // For a delete or remove, the backend's not-found error means the target is already gone, the
    // state the call wanted, so settle reports success.
    return touched && (*touched == Touches::songDeleted || *touched == Touches::sourceRemoved)
        && error.errorCase() == RPCClientError::Case::serverError && error.payload()
        && error.payload()->code == notFoundCode;
}

QString WritePolicy::checkLibraryText()
{
    return u"The backend stopped before answering; check the library for the song"_s;
}

WritePolicy::Before WritePolicy::before(const QString &method, const std::optional<JSONValue> &params) const
{
    Before before;
    // sentAt and the id sets describe the state a write is judged against, so they must be taken
    // before the call is sent; a method outside the table gets only sentAt.
    before.sentAt = QDateTime::currentDateTimeUtc();
    const std::optional<Touches> touched = touches(method);
    if (!touched)
        return before;
    if (*touched == Touches::newSong) {
        for (const SongSummary &song : m_backend->librarySongs())
            before.songIds.insert(song.id);
    } else if (*touched == Touches::sourceAdded) {
        for (const ContentSourceInfo &source : m_backend->contentSources())
            before.sourceIds.insert(source.id);
    } else if (const std::optional<QString> id = songIdOf(params)) {
        // A song not yet seen gives a default Seen. When the library lists the song, its current
        // favourite flag takes over from the remembered one.
        const Seen seen = m_seen.value(*id);
        before.songStamp = seen.stamp;
        before.favorited = seen.favorited;
        for (const SongSummary &song : m_backend->librarySongs())
            if (song.id == *id)
                before.favorited = song.favorited;
    }
    return before;
}

QCoro::Task<RPCResponse> WritePolicy::settle(QPointer<BackendViewModel> backend, QString method,
                                             std::optional<JSONValue> params, Before before, RPCClientError failure)
{
    // A method outside the table is handled as external: nothing is read back, and after catchUp
    // the original failure is rethrown.
    const Touches touched = touches(method).value_or(Touches::external);
    AppLog::info(u"Finding out what "_s + method + u" did after: "_s + failure.description());
    // done holds an answer rebuilt from the backend's state; unknown means that state cannot tell
    // whether the write happened.
    std::optional<RPCResponse> done;
    bool unknown = false;
    try {
        switch (touched) {
        case Touches::song: {
            const std::optional<QString> id = songIdOf(params);
            std::optional<QJsonObject> song;
            if (id) {
                auto read = readSong(backend, *id);
                song = co_await read;
            }
            if (!song)
                break;
            const std::optional<QString> stamp = song->value(u"updated_at"_s).isString()
                ? std::optional<QString>(song->value(u"updated_at"_s).toString())
                : std::nullopt;
            const std::optional<JSONValue> fields = params ? params->member(u"fields"_s) : std::nullopt;
            // With a remembered stamp, a different updated_at means the write took effect. Without
            // one, update_song compares the sent fields and any other method stays unknown. A song
            // that cannot be read, or no id, leaves the failure standing.
            bool changed = before.songStamp ? stamp != before.songStamp : false;
            if (!before.songStamp && method == u"update_song"_s && fields)
                changed = holdsFields(*song, fields->qt().toObject());
            else if (!before.songStamp)
                unknown = true;
            if (changed && answersWithSong(method))
                done = answer(*song);
            else if (changed)
                unknown = true; // done, but its own answer (a file) is lost: asking again is harmless
            break;
        }
        case Touches::songDeleted: {
            // Either the delete itself reported not found or the song can no longer be read; both
            // mean it is gone, and the answer {deleted: true, id} is rebuilt.
            if (alreadyGone(method, failure)) {
                done = answer(QJsonObject{{u"deleted"_s, true}, {u"id"_s, songIdOf(params).value_or(QString())}});
                break;
            }
            auto read = readSong(backend, songIdOf(params).value_or(QString()));
            if (!co_await read)
                done = answer(QJsonObject{{u"deleted"_s, true}, {u"id"_s, songIdOf(params).value_or(QString())}});
            break;
        }
        case Touches::favorite: {
            const QString id = songIdOf(params).value_or(QString());
            auto read = readSong(backend, id);
            const std::optional<QJsonObject> song = co_await read;
            if (!song)
                break;
            const bool favorited = song->value(u"favorited"_s).toBool();
            // Without a flag from before, the current flag cannot show whether the toggle ran. A
            // flag different from before means it did: false before and true now answers {id,
            // favorited: true}. An equal flag leaves the failure standing.
            if (!before.favorited)
                unknown = true;
            else if (favorited != *before.favorited)
                done = answer(QJsonObject{{u"id"_s, id}, {u"favorited"_s, favorited}});
            break;
        }
        case Touches::newSong: {
            auto read = readList(backend, u"list_songs"_s);
            const QJsonArray songs = co_await read;
            const std::optional<QString> title =
                method == u"create_song"_s ? textParam(params, u"title"_s) : std::nullopt;
            QStringList made;
            for (const QJsonValue &entry : songs) {
                const QJsonObject song = entry.toObject();
                const QString id = song.value(u"id"_s).toString();
                const QDateTime created = backendTime(song.value(u"created_at"_s));
                // A song counts as made by this call when it was not in the library before and was
                // created no more than newSongSlackMs before sentAt. One created 3 s before
                // passes, one created 6 s before does not, and one without a valid created_at
                // passes. For create_song the title must also match.
                if (id.isEmpty() || before.songIds.contains(id)
                    || (created.isValid() && created.msecsTo(before.sentAt) > newSongSlackMs))
                    continue;
                if (title && song.value(u"title"_s).toString() != *title)
                    continue;
                made.append(id);
            }
            // Several candidates, or one from a method whose answer is neither the song nor the
            // chat reply, cannot be matched to the call; the user is then told to check the
            // library.
            if (made.size() > 1 || (made.size() == 1 && !answersWithSong(method) && method != u"chat_lyrantis"_s)) {
                unknown = true;
                break;
            }
            // No new song: the write is taken as not done and the failure stands.
            if (made.isEmpty())
                break;
            auto load = readSong(backend, made.first());
            const std::optional<QJsonObject> song = co_await load;
            if (!song) {
                unknown = true;
                break;
            }
            if (method == u"chat_lyrantis"_s)
                done = answer(QJsonObject{{u"text"_s, backend ? backend->streamingText() : QString()}, {u"song"_s, *song}});
            else
                done = answer(*song);
            break;
        }
        case Touches::sourceAdded: {
            auto read = readList(backend, u"list_sources"_s);
            const QJsonArray sources = co_await read;
            const std::optional<QString> url = textParam(params, u"url"_s);
            const std::optional<QString> name = textParam(params, u"name"_s);
            // Among sources new since before(), the first whose url equals the sent url, or whose
            // name equals the sent name when no url was sent, is taken as the one added; none
            // leaves the failure standing.
            for (const QJsonValue &entry : sources) {
                const QJsonObject source = entry.toObject();
                if (before.sourceIds.contains(source.value(u"id"_s).toString()))
                    continue;
                const bool same = url ? source.value(u"url"_s).toString() == *url
                                      : source.value(u"name"_s).toString() == name.value_or(QString());
                if (same) {
                    done = answer(source);
                    break;
                }
            }
            break;
        }
        case Touches::sourceChanged:
        case Touches::sourceRemoved: {
            const QString id = textParam(params, u"source_id"_s).value_or(QString());
            if (touched == Touches::sourceRemoved && alreadyGone(method, failure)) {
                done = answer(QJsonObject{{u"removed"_s, true}});
                break;
            }
            auto read = readList(backend, u"list_sources"_s);
            const QJsonArray sources = co_await read;
            std::optional<QJsonObject> held;
            for (const QJsonValue &entry : sources)
                if (entry.toObject().value(u"id"_s).toString() == id)
                    held = entry.toObject();
            // A removed source no longer listed counts as removed; one still listed leaves the
            // failure standing.
            if (touched == Touches::sourceRemoved) {
                if (!held)
                    done = answer(QJsonObject{{u"removed"_s, true}});
                break;
            }
            if (!held)
                break;
            // The change counts as done only when every field sent among name, category,
            // refresh_interval and enabled now holds the sent value; if none was sent, a listed
            // source is enough.
            bool same = true;
            for (const QString &key : {u"name"_s, u"category"_s, u"refresh_interval"_s, u"enabled"_s}) {
                const std::optional<JSONValue> sent = params ? params->member(key) : std::nullopt;
                if (sent && held->value(key) != sent->qt())
                    same = false;
            }
            if (same)
                done = answer(*held);
            break;
        }
        case Touches::settings: {
            auto read = readResult(backend, u"get_config"_s, std::nullopt);
            const QJsonObject config = (co_await read).toObject();
            const QJsonObject sent = params ? params->qt().toObject() : QJsonObject();
            bool compared = false;
            bool same = true;
            for (auto it = sent.constBegin(); it != sent.constEnd(); ++it) {
                // Numbers match within 1e-9, other values only exactly: sending {"a": 0.7} is done
                // when config holds 0.7 for "a". When every sent key is skipped, nothing is
                // compared and the outcome stays unknown.
                if (it.key().contains(u"key"_s) || it.key().endsWith(u"_auth"_s))
                    continue; // secrets come back masked
                compared = true;
                const QJsonValue held = config.value(it.key());
                if (it.value().isDouble() && held.isDouble() ? qAbs(held.toDouble() - it.value().toDouble()) > 1e-9
                                                             : held != it.value())
                    same = false;
            }
            if (compared && same)
                done = answer(config);
            else if (!compared)
                unknown = true;
            break;
        }
        // Of these kinds only library leaves the outcome unknown, which ends in the
        // check-the-library message; the others rethrow the failure.
        case Touches::library:
        case Touches::sources:
        case Touches::status:
        case Touches::features:
        case Touches::external:
            // Nothing to tell it by: doing it again is harmless (a refresh, an import that
            // skips what it holds, an install) or up to the user (an upload).
            unknown = touched == Touches::library;
            break;
        }
    } catch (const AppError &error) {
        // A failure while reading back is logged and leaves the outcome unknown; the catch-up
        // below still runs.
        AppLog::error(u"Could not find out what "_s + method + u" did: "_s + error.description());
        unknown = true;
    }
    // The view model is refreshed whether or not the write was shown done, so its lists match the
    // backend before the caller sees the result.
    auto reload = catchUp(backend, method);
    co_await reload;
    if (done) {
        AppLog::info(method + u" was done before its answer was lost"_s);
        co_return *done;
    }
    // Only new-song and library writes turn an unknown outcome into the check-the-library message;
    // every other case ends by rethrowing the error the call first failed with.
    if (unknown && (touched == Touches::newSong || touched == Touches::library))
        throw Unchecked(checkLibraryText());
    throw failure;
}

QCoro::Task<> WritePolicy::catchUp(QPointer<BackendViewModel> backend, QString method)
{
    if (!backend)
        co_return;
    // Reloads the part of the view model each kind affects: the song list, the sources and their
    // status, the status, or the optional features; external writes reload nothing.
    switch (touches(method).value_or(Touches::external)) {
    case Touches::song:
    case Touches::songDeleted:
    case Touches::favorite:
    case Touches::newSong:
    case Touches::library: {
        auto songs = backend->listSongs();
        co_await songs;
        break;
    }
    case Touches::sourceAdded:
    case Touches::sourceChanged:
    case Touches::sourceRemoved:
    case Touches::sources: {
        auto sources = backend->listContentSources();
        co_await sources;
        // The backend may be destroyed while the source list is awaited, so it is checked again
        // before the status is fetched.
        if (!backend)
            co_return;
        auto status = backend->fetchSourceStatus();
        co_await status;
        break;
    }
    case Touches::settings:
    case Touches::status: {
        auto status = backend->fetchStatus();
        co_await status;
        break;
    }
    case Touches::features: {
        auto features = backend->checkOptionalDeps();
        co_await features;
        break;
    }
    case Touches::external:
        break;
    }
}
