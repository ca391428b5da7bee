#include "JSONDocument.h"

#include "JSONValue.h"

#include <cstring>
#include <memory>
#include <simdjson.h>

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

} // namespace

struct JSONDocument::Data
{
    simdjson::dom::document document;
    simdjson::dom::element root;
};

JSONDocument::JSONDocument() : d(std::make_unique<Data>())
{ }

JSONDocument::~JSONDocument() = default;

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
    if (scratch.parser.parse_into_document(document->d->document, bytes, size_t(input.size()), false).get(root)
        != simdjson::SUCCESS)
        return nullptr;
    document->d->root = root;
    return document;
}

JSONNode JSONDocument::root() const
{
    return JSONNode(this, &d->root);
}
