#pragma once

#include "AppError.h"
#include "JSONValue.h"
#include "RPCClientError.h"
#include "RPCModels.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class BackendViewModel;
struct Song;

// What may be sent again, and how a write whose answer was lost is found out.
//
// A method that changes nothing in the backend is sent once more on a restarted backend. A
// write is never sent twice by the program: when its answer is lost (its time-out passed, or
// the backend died after it was sent) it may have happened, so what it touches is read again
// once the backend answers, and the call ends by what was found: done (the answer it would
// have had, built from what the backend holds), not done (the original failure, so the
// screen offers Retry), or unknown (an Unchecked failure telling the user where to look).
// A write that answers after its time-out is caught up: what it touches is reloaded.
class WritePolicy
{
public:
    // What a write touches, and so what is read again after it.
    enum class Touches {
        song, // an existing song, given by "id" or "song_id" (it stays in the library)
        songDeleted, // an existing song that the write removes
        favorite, // a song's favourite flag (a toggle)
        newSong, // a song the write makes
        library, // several songs (an import)
        sourceAdded, // a source the write makes
        sourceChanged, // an existing source, by "source_id"
        sourceRemoved, // a source the write removes
        sources, // the sources and their articles
        settings, // the backend's configuration
        status, // the message archive and the knowledge graph
        features, // the optional features
        external, // something outside the backend's stores (a studio, an audio job)
    };

    // The failure of a write whose outcome could not be found out.
    class Unchecked : public AppError
    {
    public:
        explicit Unchecked(QString text) : m_text(std::move(text)) { }
        QString localizedDescription() const override { return m_text; }

    private:
        QString m_text;
    };

    // What the program knew when a write was sent, taken from the published state.
    struct Before
    {
        QDateTime sentAt;
        QSet<QString> songIds;
        QSet<QString> sourceIds;
        std::optional<QString> songStamp; // the written song's "updated_at" last seen
        std::optional<bool> favorited; // the written song's favourite flag last seen
    };

    // Watches the songs `backend` publishes for their last-seen change times.
    explicit WritePolicy(BackendViewModel *backend);

    // Whether sending a method twice is harmless (it changes nothing in the backend).
    static bool isSafeToResend(const QString &method);
    // What a write touches; nullopt for a method that is not a known write.
    static std::optional<Touches> touches(const QString &method);
    // Every write the program knows how to find out.
    static QStringList writes();
    // The song writes whose answer is the song itself (the others answer with a file or a text).
    static bool answersWithSong(const QString &method);
    // Whether a failure leaves the outcome of a sent call unknown.
    static bool answerLost(const RPCClientError &error);
    // Whether a failure says that what the write removes is already gone.
    static bool alreadyGone(const QString &method, const RPCClientError &error);

    static QString checkLibraryText();

    Before before(const QString &method, const std::optional<JSONValue> &params) const;

    // After a lost answer (or a removal of what is gone): reads what the write touches and
    // answers as the write would have, or throws the original failure (not done) or
    // Unchecked (cannot tell). Reloads the touched lists in every case.
    static QCoro::Task<RPCResponse> settle(QPointer<BackendViewModel> backend, QString method,
                                           std::optional<JSONValue> params, Before before, RPCClientError failure);
    // An answer that came after its call's time-out: reloads what the write touched.
    static QCoro::Task<> catchUp(QPointer<BackendViewModel> backend, QString method);

private:
    void remember(const Song &song);

    struct Seen
    {
        std::optional<QString> stamp;
        std::optional<bool> favorited;
    };
    BackendViewModel *m_backend;
    QHash<QString, Seen> m_seen;
};
