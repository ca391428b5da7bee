#pragma once

#include "bridge/JSONValue.h"
#include "bridge/records/RecordCoding.h"
#include "bridge/records/RecordReadError.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <vector>

// Reads a JSON array of records R and compares it with the list it is to replace. A large one
// (a library of thousands of songs) is read and compared in slices on worker threads, so the
// caller's thread neither blocks on it nor waits for one core; the outcome is the same as
// reading it in one go, including the error of the first bad element.
template <typename R>
class ConcurrentListReader
{
public:
    struct Result
    {
        QList<R> records;
        bool sameAsBefore = false; // equal to the list passed in as `before` (then shared with it)
    };

    // Lists shorter than this are read on the caller's thread.
    static constexpr qsizetype concurrentSize = 2000;

    static QCoro::Task<Result> read(JSONValue value, QList<R> before)
    {

        if (!value.isArray() || value.size() < concurrentSize) {
            Result decoded{RecordCoding::decodeList<R>(value), false};
            decoded.sameAsBefore = decoded.records == before;
            co_return decoded;
        }

        struct Slice
        {
            QList<R> records;
            bool same = false;
            std::exception_ptr error;
        };
        struct Outcome
        {
            Result result;
            std::exception_ptr error; // of the first slice that failed
        };
        // The elements: nodes of the response's document, or the values of a Qt array.
        std::shared_ptr<QVarLengthArray<JSONNode, 16>> nodes;
        QJsonArray array;
        if (const JSONNode *node = value.node()) {
            nodes = std::make_shared<QVarLengthArray<JSONNode, 16>>();
            node->elements(*nodes);
        } else {
            array = value.qt().toArray();
        }
        const qsizetype count = nodes ? nodes->size() : array.size();
        const int slices = qBound(1, QThread::idealThreadCount(), 16);
        auto results = std::make_shared<std::vector<Slice>>(size_t(slices));
        auto outcome = std::make_shared<Outcome>();
        auto remaining = std::make_shared<std::atomic<int>>(slices);
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> finished = promise->future();
        promise->start();
        for (int slice = 0; slice < slices; ++slice) {
            const qsizetype begin = count * slice / slices;
            const qsizetype end = count * (slice + 1) / slices;
            // Each worker holds its own copies (shared data, atomically counted) and only reads them;
            // `value` keeps the nodes' document alive.
            QThreadPool::globalInstance()->start(
                [value, nodes, array, before, count, begin, end, slice, results, outcome, remaining, promise] {
                    // Built locally and stored once: the slots of neighbouring slices share cache lines.
                    Slice out;
                    try {
                        out.records.reserve(end - begin);
                        for (qsizetype i = begin; i < end; ++i) {
                            try {
                                out.records.append(nodes ? RecordCoding::decode<R>((*nodes)[i])
                                                         : RecordCoding::decode<R>(array.at(i)));
                            } catch (const RecordReadError &error) {
                                throw error.inElement(i);
                            }
                        }
                        out.same = before.size() == count
                            && std::equal(out.records.cbegin(), out.records.cend(), before.cbegin() + begin);
                    } catch (...) {
                        out.error = std::current_exception();
                    }
                    (*results)[size_t(slice)] = std::move(out);
                    if (remaining->fetch_sub(1) != 1)
                        return;
                    // The last worker joins the slices, so the caller's thread never moves or frees
                    // thousands of records.
                    outcome->result.sameAsBefore = true;
                    for (Slice &part : *results) {
                        if (part.error && !outcome->error)
                            outcome->error = part.error;
                        outcome->result.sameAsBefore = outcome->result.sameAsBefore && part.same;
                    }
                    if (!outcome->error) {
                        if (outcome->result.sameAsBefore) {
                            outcome->result.records = before; // the equal list already held
                        } else {
                            outcome->result.records.reserve(count);
                            for (Slice &part : *results)
                                outcome->result.records.append(std::move(part.records));
                        }
                    }
                    results->clear();
                    promise->finish();
                });
        }
        co_await finished;

        if (outcome->error)
            std::rethrow_exception(outcome->error);
        Result decoded = std::move(outcome->result);
        co_return decoded;
    }
};
