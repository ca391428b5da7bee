/*
 * LibraryBackend changes only the routing in send. A request whose key is held, or has a keyed
 * answer or failure, goes through keyed. There it waits out the hold and then throws the keyed
 * failure, returns the keyed result, or hands over to the base fake. Every other request goes
 * straight to FakeBackend. The free helpers build backend-shaped JSON for the tests: summary makes
 * one list entry, list wraps entries in an array, song makes a bare song object, and idsOf reduces
 * parsed summaries to their ids for comparisons.
 */
#pragma once

// The library tests' backend: the scripted fake, plus answers and holds per request key
// ("search_songs:rain", "get_song:a"), so overlapping requests can be answered out of order.

#include "support/FakeBackend.h"
#include "support/TestEnvironment.h"

#include "bridge/records/SongSummary.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace LibraryTest {

using namespace Qt::StringLiterals;

class LibraryBackend : public TestKit::FakeBackend
{
public:
    // Answers by request key, for example "search_songs:rain"; checked after any failure for the
    // same key.
    QHash<QString, JSONValue> keyedResults;
    // Failures by request key; the only cases used are timeout and, for any other value, an
    // invalid response.
    QHash<QString, RPCClientError::Case> keyedFailures;
    // Keys whose requests wait in keyed until the test removes them.
    QSet<QString> heldKeys;

    // The key is the method plus the first string member found among query, id and path, in that
    // order. For example, get_song with {"id":"a"} gives "get_song:a". With no params, or no
    // string member among the three, the key is the bare method.
    static QString keyOf(const QString &method, const std::optional<JSONValue> &params)
    {
        for (const QString &name : {u"query"_s, u"id"_s, u"path"_s}) {
            if (params) {
                if (const std::optional<JSONValue> value = params->member(name)) {
                    if (value->isString())
                        return method + u':' + *value->stringValue();
                }
            }
        }
        return method;
    }

    QCoro::Task<RPCResponse> send(QString method, std::optional<JSONValue> params, double timeout) override
    {
        const QString key = keyOf(method, params);
        // A request the three keyed tables know nothing about keeps the base fake's behaviour.
        if (!heldKeys.contains(key) && !keyedResults.contains(key) && !keyedFailures.contains(key))
            return FakeBackend::send(std::move(method), std::move(params), timeout);
        return keyed(key, std::move(method), std::move(params), timeout);
    }

private:
    QCoro::Task<RPCResponse> keyed(QString key, QString method, std::optional<JSONValue> params, double timeout)
    {
        QElapsedTimer waited;
        waited.start();
        // Polls every 5 ms. A hold still set after 10 seconds is passed over, so a test that never
        // clears it fails on its checks instead of hanging.
        while (heldKeys.contains(key) && waited.elapsed() < 10000) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await pause;
        }
        // Failures win over results for the same key. The call is still recorded, so call counts
        // include failed requests.
        if (keyedFailures.contains(key)) {
            calls.append({method, params, timeout});
            if (keyedFailures.value(key) == RPCClientError::Case::timeout)
                throw RPCClientError::timeout();
            throw RPCClientError::invalidResponse();
        }
        // A key that was only held is answered by the base fake once released.
        if (!keyedResults.contains(key)) {
            auto fallback = FakeBackend::send(method, params, timeout);
            co_return co_await fallback;
        }
        calls.append({method, params, timeout});
        RPCResponse response;
        response.jsonrpc = u"2.0"_s;
        // The id is the count of recorded calls, this one included.
        response.id = QString::number(calls.size());
        response.result = keyedResults.value(key);
        co_return response;
    }
};

// One library entry as the backend sends it.
inline QJsonObject summary(const QString &id, const QString &title, bool favorited = false,
                           const QStringList &tags = {}, const QString &contentType = QString())
{
    QJsonObject song{{u"id"_s, id}, {u"title"_s, title}, {u"favorited"_s, favorited}};
    if (!tags.isEmpty())
        song.insert(u"tags"_s, QJsonArray::fromStringList(tags));
    if (!contentType.isEmpty())
        song.insert(u"content_type"_s, contentType);
    return song;
}

inline JSONValue list(const QList<QJsonObject> &songs)
{
    QJsonArray array;
    for (const QJsonObject &song : songs)
        array.append(song);
    return JSONValue::fromQt(array);
}

inline JSONValue song(const QString &id, const QString &title)
{
    return JSONValue::fromQt(QJsonObject{{u"id"_s, id}, {u"title"_s, title}});
}

inline QStringList idsOf(const QList<SongSummary> &songs)
{
    QStringList ids;
    for (const SongSummary &song : songs)
        ids.append(song.id);
    return ids;
}

} // namespace LibraryTest
