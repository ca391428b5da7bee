#include "JSONDocument.h"

#include "JSONValue.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <simdjson.h>
#include <vector>

namespace {

// Lines up to this size are parsed with a buffer and parser kept per thread; longer ones get
// their own, so that one huge line does not hold its memory for good.
constexpr qsizetype reusedBufferLimit = qsizetype(16) << 20;

struct Scratch
{
    simdjson::dom::parser parser;
    std::unique_ptr<char[]> buffer;
    size_t capacity = 0;

    char *padded(QByteArrayView text)
    {
        const size_t needed = size_t(text.size()) + simdjson::SIMDJSON_PADDING;
        if (capacity < needed) {
            capacity = std::max(needed, capacity * 2);
            buffer.reset(new char[capacity]);
        }
        std::memcpy(buffer.get(), text.data(), size_t(text.size()));
        std::memset(buffer.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
        return buffer.get();
    }
};

// Parsed documents are kept for the next lines: a document's buffers are several times the size
// of its text, and fresh ones cost a page fault for every page the parser writes.
class DocumentPool
{
public:
    std::unique_ptr<simdjson::dom::document> take()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free.empty())
            return std::make_unique<simdjson::dom::document>();
        std::unique_ptr<simdjson::dom::document> document = std::move(m_free.back());
        m_free.pop_back();
        return document;
    }

    void give(std::unique_ptr<simdjson::dom::document> document)
    {
        if (!document || document->capacity() > size_t(reusedBufferLimit))
            return;
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free.size() < kept)
            m_free.push_back(std::move(document));
    }

private:
    static constexpr size_t kept = 2;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<simdjson::dom::document>> m_free;
};

DocumentPool &documentPool()
{
    static DocumentPool pool;
    return pool;
}

} // namespace

struct JSONDocument::Data
{
    std::unique_ptr<simdjson::dom::document> document = documentPool().take();
    simdjson::dom::element root;
};

JSONDocument::JSONDocument() : d(std::make_unique<Data>())
{ }

JSONDocument::~JSONDocument()
{
    documentPool().give(std::move(d->document));
}

std::shared_ptr<const JSONDocument> JSONDocument::parse(QByteArrayView text)
{
    // Long whole numbers are rewritten as JSONText::parse rewrites them for Qt's reader.
    const std::optional<QByteArray> exact = JSONText::withExactLongIntegers(text);
    const QByteArrayView input = exact ? QByteArrayView(*exact) : text;

    thread_local Scratch shared;
    std::unique_ptr<Scratch> own;
    Scratch &scratch = input.size() <= reusedBufferLimit ? shared : *(own = std::make_unique<Scratch>());
    const char *bytes = scratch.padded(input);

    std::shared_ptr<JSONDocument> document(new JSONDocument);
    simdjson::dom::element root;
    if (scratch.parser.parse_into_document(*document->d->document, bytes, size_t(input.size()), false).get(root)
        != simdjson::SUCCESS)
        return nullptr;
    document->d->root = root;
    return document;
}

JSONNode JSONDocument::root() const
{
    return JSONNode(this, &d->root);
}
