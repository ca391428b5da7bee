#pragma once

#include "JSONNode.h"

#include <QByteArrayView>
#include <memory>

// A JSON text parsed by simdjson and kept whole, its values read in place (JSONNode).
// parse() takes only text that it reads exactly as JSONText::parse does; it declines the
// rest (invalid text, and text that only Qt's reader accepts, such as a byte-order mark,
// a raw tab inside a string, numbers beyond the double range, lone surrogates), which the
// caller then reads with JSONText, errors and all.
class JSONDocument : public std::enable_shared_from_this<JSONDocument>
{
public:
    // The parsed document, or nullptr when the text is declined.
    static std::shared_ptr<const JSONDocument> parse(QByteArrayView text);
    ~JSONDocument();

    JSONNode root() const;

private:
    struct Data;
    JSONDocument();
    std::unique_ptr<Data> d;
};
