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
#include <new>
#include <tuple>
#include <vector>

// Reads a JSON array of records R and compares it with the list it is to replace. A large one
// (a library of thousands of songs) is read and compared in pieces on worker threads, so the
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
    // Elements in one piece of work. The workers claim pieces until none are left, so one that
    // starts late (the pool busy with other work, the machine loaded) leaves its share to the
    // others instead of holding up the whole list; a piece is still large enough that claiming
    // it costs nothing.
    static constexpr qsizetype pieceSize = 256;

    static QCoro::Task<Result> read(JSONValue value, QList<R> before)
    {
        if (!value.isArray() || value.size() < concurrentSize) {
            Result decoded{RecordCoding::decodeList<R>(value), false};
            decoded.sameAsBefore = decoded.records == before;
            co_return decoded;
        }

        auto work = std::make_shared<Work>(std::move(value), std::move(before));
        QFuture<void> finished = work->promise.future();
        work->promise.start();
        const int workers = int(std::min<qsizetype>(qBound(1, QThread::idealThreadCount(), 16), work->pieceCount));
        for (int worker = 0; worker < workers; ++worker)
            QThreadPool::globalInstance()->start([work] { work->run(); });
        co_await finished;

        if (work->error)
            std::rethrow_exception(work->error);
        Result decoded = std::move(work->result);
        co_return decoded;
    }

private:
    // What became of one piece: its records stand in the list's block, in their places.
    struct Piece
    {
        bool same = false;
        std::exception_ptr error;
    };

    // What the workers share; each piece is written by the one worker that claimed it.
    struct Work
    {
        Work(JSONValue list, QList<R> previous) : value(std::move(list)), before(std::move(previous))
        {
            // The elements: nodes of the response's document (kept alive by `value`), or the
            // values of a Qt array.
            if (const JSONNode *node = value.node())
                node->elements(nodes);
            else
                array = value.qt().toArray();
            fromNodes = value.node() != nullptr;
            count = fromNodes ? nodes.size() : array.size();
            pieceCount = (count + pieceSize - 1) / pieceSize;
            pieces.resize(size_t(pieceCount));
            // The list's one large block comes from the caller's thread, whose heap keeps it
            // mapped from one read to the next; taken on a worker, it came from that worker's
            // own heap, which hands such a block back to the system when it is freed, and every
            // read paid for mapping it again, page by page. The workers build each record in its
            // place in it, so the list is whole when the last piece is done: nothing is moved.
            std::tie(block, records) = QTypedArrayData<R>::allocate(count);
            if (!block)
                throw std::bad_alloc();
        }

        ~Work()
        {
            if (block) // never handed over: the join did not run
                QTypedArrayData<R>::deallocate(block);
        }

        void run()
        {
            for (;;) {
                const qsizetype index = next.fetch_add(1, std::memory_order_relaxed);
                if (index >= pieceCount)
                    return;
                Piece out;
                const qsizetype begin = index * pieceSize;
                const qsizetype end = std::min(count, begin + pieceSize);
                qsizetype built = begin;
                try {
                    for (; built < end; ++built) {
                        try {
                            new (records + built) R(fromNodes ? RecordCoding::decode<R>(nodes[built])
                                                              : RecordCoding::decode<R>(array.at(built)));
                        } catch (const RecordReadError &error) {
                            throw error.inElement(built);
                        }
                    }
                    out.same = before.size() == count
                        && std::equal(records + begin, records + end, before.cbegin() + begin);
                } catch (...) {
                    out.error = std::current_exception();
                    std::destroy(records + begin, records + built); // a failed piece holds no records
                }
                pieces[size_t(index)] = std::move(out);
                if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == pieceCount)
                    join();
            }
        }

        // On the worker that finished the last piece, so the caller's thread never moves or
        // frees thousands of records.
        void join()
        {
            result.sameAsBefore = true;
            for (const Piece &piece : pieces) {
                if (piece.error && !error)
                    error = piece.error; // the first bad element's, as a read in one go reports
                result.sameAsBefore = result.sameAsBefore && piece.same;
            }
            if (error) {
                // Only the records of pieces read whole stand in the block.
                for (qsizetype index = 0; index < pieceCount; ++index) {
                    if (!pieces[size_t(index)].error) {
                        const qsizetype begin = index * pieceSize;
                        std::destroy(records + begin, records + std::min(count, begin + pieceSize));
                    }
                }
                QTypedArrayData<R>::deallocate(std::exchange(block, nullptr));
            } else {
                QList<R> read(QArrayDataPointer<R>(std::exchange(block, nullptr), records, count));
                if (result.sameAsBefore)
                    result.records = before; // the equal list already held; the one read is freed here
                else
                    result.records = std::move(read);
            }
            pieces.clear();
            promise.finish();
        }

        const JSONValue value;
        const QList<R> before;
        QVarLengthArray<JSONNode, 16> nodes;
        QJsonArray array;
        bool fromNodes = false;
        qsizetype count = 0;
        // Fixed before any worker starts; `pieces` itself is cleared by the join while other
        // workers may still be checking for a piece left to claim.
        qsizetype pieceCount = 0;
        std::vector<Piece> pieces;
        QTypedArrayData<R> *block = nullptr;
        R *records = nullptr;
        std::atomic<qsizetype> next{0};
        std::atomic<qsizetype> done{0};
        Result result;
        std::exception_ptr error;
        QPromise<void> promise;
    };
};
