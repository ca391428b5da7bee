#include "JSONValue.h"

#include "JSONCodingError.h"
#include "JSONDocument.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <mutex>

using namespace Qt::StringLiterals;

struct JSONValue::InDocument
{
    std::shared_ptr<const JSONDocument> document;
    JSONNode node;
    std::once_flag converted;
    QJsonValue value;
};

JSONValue JSONValue::fromNode(const JSONNode &node)
{
    JSONValue value;
    if (node.isAbsent())
        return value;
    value.m_document = std::make_shared<InDocument>();
    value.m_document->document = node.document()->shared_from_this();
    value.m_document->node = node;
    return value;
}

const QJsonValue &JSONValue::qt() const
{
    if (!m_document)
        return m_value;
    InDocument &in = *m_document;
    std::call_once(in.converted, [&in] { in.value = in.node.toQt(); });
    return in.value;
}

const JSONNode *JSONValue::node() const
{
    return m_document ? &m_document->node : nullptr;
}

void JSONValue::detachFromDocument()
{
    if (m_document) {
        m_value = qt();
        m_document.reset();
    }
}

JSONValue JSONValue::fromQt(const QJsonValue &value)
{
    return value.isUndefined() ? JSONValue() : JSONValue(value);
}

JSONValue JSONValue::object(std::initializer_list<Member> members)
{
    QJsonObject object;
    for (const auto &[key, value] : members)
        object.insert(key, value.qt());
    return JSONValue(QJsonValue(object));
}

JSONValue JSONValue::array(std::initializer_list<JSONValue> elements)
{
    QJsonArray array;
    for (const auto &element : elements)
        array.append(element.qt());
    return JSONValue(QJsonValue(array));
}

JSONValue::Kind JSONValue::kind() const
{
    if (m_document) {
        switch (m_document->node.type()) {
        case JSONNode::Type::String:
            return Kind::String;
        case JSONNode::Type::Number:
            return Kind::Number;
        case JSONNode::Type::Bool:
            return Kind::Bool;
        case JSONNode::Type::Object:
            return Kind::Object;
        case JSONNode::Type::Array:
            return Kind::Array;
        case JSONNode::Type::Null:
        case JSONNode::Type::Absent:
            break;
        }
        return Kind::Null;
    }
    switch (m_value.type()) {
    case QJsonValue::String:
        return Kind::String;
    case QJsonValue::Double:
        return Kind::Number;
    case QJsonValue::Bool:
        return Kind::Bool;
    case QJsonValue::Object:
        return Kind::Object;
    case QJsonValue::Array:
        return Kind::Array;
    default:
        return Kind::Null;
    }
}

std::optional<QString> JSONValue::stringValue() const
{
    if (m_document)
        return m_document->node.isString() ? std::optional(m_document->node.toString()) : std::nullopt;
    if (!m_value.isString())
        return std::nullopt;
    return m_value.toString();
}

std::optional<double> JSONValue::numberValue() const
{
    if (m_document)
        return m_document->node.isNumber() ? std::optional(m_document->node.toDouble()) : std::nullopt;
    if (!m_value.isDouble())
        return std::nullopt;
    return m_value.toDouble();
}

std::optional<qint64> JSONValue::integerValue() const
{
    if (m_document)
        return m_document->node.toInteger();
    if (!m_value.isDouble())
        return std::nullopt;
    // toInteger() answers its default for a fraction or a value out of range: ask twice to
    // tell a real zero or one from that answer.
    const qint64 value = m_value.toInteger(0);
    if (value != 0 || m_value.toInteger(1) == 0)
        return value;
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const
{
    if (m_document)
        return m_document->node.isBool() ? std::optional(m_document->node.toBool()) : std::nullopt;
    if (!m_value.isBool())
        return std::nullopt;
    return m_value.toBool();
}

std::optional<JSONValue> JSONValue::member(const QString &key) const
{
    if (m_document) {
        const JSONNode found = m_document->node.member(QStringView(key));
        return found.isAbsent() ? std::nullopt : std::optional(fromNode(found));
    }
    if (!m_value.isObject())
        return std::nullopt;
    const QJsonObject object = m_value.toObject();
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return std::nullopt;
    return JSONValue(it.value());
}

qsizetype JSONValue::size() const
{
    if (m_document && m_document->node.isArray())
        return m_document->node.size();
    const QJsonValue &value = qt();
    if (value.isArray())
        return value.toArray().size();
    if (value.isObject())
        return value.toObject().size(); // repeated keys count once
    return 0;
}

JSONValue JSONValue::at(qsizetype index) const
{
    return fromQt(qt().toArray().at(index));
}

void JSONValue::insert(const QString &key, const JSONValue &value)
{
    detachFromDocument();
    QJsonObject object = m_value.toObject();
    object.insert(key, value.qt());
    m_value = object;
}

void JSONValue::append(const JSONValue &value)
{
    detachFromDocument();
    QJsonArray array = m_value.toArray();
    array.append(value.qt());
    m_value = array;
}

bool JSONValue::isWritable() const
{
    return JSONText::isWritable(qt());
}

QByteArray JSONValue::toJson() const
{
    return JSONText::write(qt());
}

JSONValue JSONValue::fromJson(QByteArrayView text)
{
    return fromQt(JSONText::parse(text));
}

bool operator==(const JSONValue &a, const JSONValue &b)
{
    if (a.kind() != b.kind())
        return false;
    const QJsonValue &x = a.qt();
    const QJsonValue &y = b.qt();
    switch (a.kind()) {
    case JSONValue::Kind::Number:
        return x.toDouble() == y.toDouble(); // NaN != NaN
    case JSONValue::Kind::Object: {
        const QJsonObject ox = x.toObject(), oy = y.toObject();
        if (ox.size() != oy.size())
            return false;
        for (auto it = ox.constBegin(); it != ox.constEnd(); ++it) {
            const auto other = oy.constFind(it.key());
            if (other == oy.constEnd() || JSONValue::fromQt(it.value()) != JSONValue::fromQt(other.value()))
                return false;
        }
        return true;
    }
    case JSONValue::Kind::Array: {
        const QJsonArray ax = x.toArray(), ay = y.toArray();
        if (ax.size() != ay.size())
            return false;
        for (qsizetype i = 0; i < ax.size(); ++i)
            if (JSONValue::fromQt(ax.at(i)) != JSONValue::fromQt(ay.at(i)))
                return false;
        return true;
    }
    case JSONValue::Kind::String:
        return x.toString() == y.toString();
    case JSONValue::Kind::Bool:
        return x.toBool() == y.toBool();
    case JSONValue::Kind::Null:
        return true;
    }
    return false;
}

namespace JSONText {

namespace {

JSONCodingError notValidJSON(const QJsonParseError &error, qsizetype offsetShift)
{
    return JSONCodingError(JSONCodingError::Kind::DataCorrupted,
                           u"The given data was not valid JSON. "_s + error.errorString() + u" at offset "_s
                               + QString::number(qMax<qsizetype>(0, error.offset - offsetShift)) + u'.');
}

JSONCodingError unsupportedValue()
{
    return JSONCodingError(JSONCodingError::Kind::DataCorrupted, u"Unsupported JSON value"_s);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of a number token per the JSON grammar starting at text[from], or 0 when the bytes there
// are no well-formed number.
qsizetype numberTokenLength(QByteArrayView text, qsizetype from)
{
    qsizetype p = from;
    const qsizetype end = text.size();
    auto digits = [&] {
        const qsizetype start = p;
        while (p < end && isDigit(text[p]))
            ++p;
        return p > start;
    };
    if (p < end && text[p] == '-')
        ++p;
    if (p < end && text[p] == '0')
        ++p;
    else if (!digits())
        return 0;
    if (p < end && text[p] == '.') {
        ++p;
        if (!digits())
            return 0;
    }
    if (p < end && (text[p] == 'e' || text[p] == 'E')) {
        ++p;
        if (p < end && (text[p] == '+' || text[p] == '-'))
            ++p;
        if (!digits())
            return 0;
    }
    return p - from;
}

enum class NumberRange { Representable, Overflow, Underflow };

double toDouble(QByteArrayView token)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray terminated = token.toByteArray();
    return strtod_l(terminated.constData(), nullptr, cLocale);
}

NumberRange numberRange(QByteArrayView token)
{
    const double value = toDouble(token);
    if (std::isinf(value))
        return NumberRange::Overflow;
    if (value == 0) {
        // A zero that is not written as zero lost all its digits.
        const qsizetype exponent = token.indexOf('e') >= 0 ? token.indexOf('e') : token.indexOf('E');
        const QByteArrayView mantissa = exponent >= 0 ? token.first(exponent) : token;
        for (char c : mantissa)
            if (c >= '1' && c <= '9')
                return NumberRange::Underflow;
    }
    return NumberRange::Representable;
}

// Calls `replace` for every number token outside strings; returns the text with the tokens
// it answered replaced, or std::nullopt when it answered none.
template <typename Replace>
std::optional<QByteArray> rewriteNumbers(QByteArrayView text, Replace replace)
{
    std::optional<QByteArray> rewritten;
    qsizetype copied = 0;
    const qsizetype end = text.size();
    for (qsizetype i = 0; i < end;) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < end && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            ++i;
        } else if (c == '-' || isDigit(c)) {
            const qsizetype length = numberTokenLength(text, i);
            if (length == 0) {
                ++i;
                continue;
            }
            if (const std::optional<QByteArray> replacement = replace(text.sliced(i, length))) {
                if (!rewritten)
                    rewritten.emplace().reserve(text.size());
                rewritten->append(text.sliced(copied, i - copied)).append(*replacement);
                copied = i + length;
            }
            i += length;
        } else {
            ++i;
        }
    }
    if (rewritten)
        rewritten->append(text.sliced(copied));
    return rewritten;
}

// The replacement padded with spaces to the token's width, so that error offsets stay right.
QByteArray sameWidth(QByteArray replacement, qsizetype width)
{
    if (replacement.size() < width)
        replacement.append(width - replacement.size(), ' ');
    return replacement;
}

// Qt refuses numbers outside the range of a double. One beyond the largest double is an
// unsupported value; one too small to tell from zero reads as zero. Returns the text with
// such numbers replaced by a zero of the same width, or throws for an overflowing number.
std::optional<QByteArray> withTinyNumbersAsZero(QByteArrayView text)
{
    return rewriteNumbers(text, [](QByteArrayView token) -> std::optional<QByteArray> {
        switch (numberRange(token)) {
        case NumberRange::Overflow:
            throw unsupportedValue();
        case NumberRange::Underflow:
            return sameWidth(QByteArrayLiteral("0"), token.size());
        case NumberRange::Representable:
            break;
        }
        return std::nullopt;
    });
}

bool isNumberChar(char c)
{
    return isDigit(c) || c == '.';
}

// Sixteen significant digits are needed before a whole number stops being exact as a double.
constexpr qsizetype longNumberRun = 16;

// True when the text holds a run of at least 16 digits (a point among them). Probes every
// 16th byte: any such run covers one of them.
bool hasLongNumberRun(QByteArrayView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = longNumberRun - 1; i < size; i += longNumberRun) {
        if (!isNumberChar(text[i]))
            continue;
        qsizetype start = i;
        while (start > 0 && isNumberChar(text[start - 1]))
            --start;
        qsizetype stop = i + 1;
        while (stop < size && isNumberChar(text[stop]))
            ++stop;
        if (stop - start >= longNumberRun)
            return true;
    }
    return false;
}

// The exact value of a number token as far as whole 64-bit numbers are concerned.
struct ExactInteger
{
    bool fits = false; // a whole number within the signed 64-bit range
    QByteArray text; // its plain decimal text when it fits
};

ExactInteger exactInteger(QByteArrayView token)
{
    const bool negative = token.startsWith('-');
    const qsizetype exponentAt = qMax(token.indexOf('e'), token.indexOf('E'));
    const QByteArrayView mantissa = exponentAt >= 0 ? token.first(exponentAt) : token;
    qint64 exponent = 0;
    if (exponentAt >= 0) {
        const QByteArrayView digits = token.sliced(exponentAt + 1);
        bool ok = false;
        exponent = digits.size() <= 10 ? digits.toByteArray().toLongLong(&ok) : 0;
        if (!ok)
            return {}; // far beyond the range either way, or below one
    }
    QByteArray digits; // significand digits without the point
    for (const char c : mantissa)
        if (isDigit(c))
            digits += c;
    const qsizetype point = mantissa.indexOf('.');
    if (point >= 0)
        exponent -= mantissa.size() - point - 1;
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    digits.remove(0, first);
    if (digits.isEmpty())
        return {true, QByteArrayLiteral("0")};
    if (exponent < 0) {
        // Whole only when the digits behind the point are all zeros.
        if (-exponent >= digits.size())
            return {};
        for (qsizetype k = digits.size() + exponent; k < digits.size(); ++k)
            if (digits[k] != '0')
                return {};
        digits.chop(-exponent);
    } else {
        if (digits.size() + exponent > 19)
            return {};
        digits.append(qsizetype(exponent), '0');
    }
    if (digits.size() == 19 && digits > (negative ? "9223372036854775808" : "9223372036854775807"))
        return {};
    return {true, negative ? '-' + digits : digits};
}

// Qt reads a number through a double and keeps it as an integer when that double is whole and
// within 64 bits. Beyond 2^53 that rounding misreads integers: a whole number written with a
// fraction or an exponent may change or drop out of range, and one just below the smallest
// 64-bit integer becomes that integer. Rewrites such tokens: a whole number that fits is
// written plainly (exact; a real reads the same double), and one that does not fit but would
// become the smallest integer is moved to the next double below, which no integer accepts.
std::optional<QByteArray> rewriteLongIntegers(QByteArrayView text)
{
    return rewriteNumbers(text, [](QByteArrayView token) -> std::optional<QByteArray> {
        qsizetype significant = 0;
        for (const char c : token) {
            if (c == 'e' || c == 'E')
                break;
            if (isDigit(c) && (significant > 0 || c != '0'))
                ++significant;
        }
        if (significant < longNumberRun)
            return std::nullopt;
        const ExactInteger exact = exactInteger(token);
        if (exact.fits) {
            if (QByteArrayView(exact.text) == token)
                return std::nullopt; // Qt reads plain integers exactly
            return sameWidth(exact.text, token.size());
        }
        if (toDouble(token) == -9223372036854775808.0)
            return sameWidth(QByteArrayLiteral("-9223372036854777856"), token.size());
        return std::nullopt;
    });
}

QJsonValue parseOnce(QByteArrayView text, bool retryNumbers)
{
    // Qt reads only objects and arrays at top level: wrap anything else in an array.
    const QByteArrayView trimmed = text.trimmed();
    const bool container = !trimmed.isEmpty() && (trimmed.front() == '{' || trimmed.front() == '[');
    QJsonParseError error{};
    QJsonDocument document;
    if (container) {
        document = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
    } else {
        const QByteArray wrapped = '[' + trimmed.toByteArray() + ']';
        document = QJsonDocument::fromJson(wrapped, &error);
    }
    if (error.error == QJsonParseError::IllegalNumber && retryNumbers) {
        if (const std::optional<QByteArray> patched = withTinyNumbersAsZero(text))
            return parseOnce(*patched, false);
    }
    if (error.error != QJsonParseError::NoError)
        throw notValidJSON(error, container ? 0 : 1);
    if (container)
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const QJsonArray array = document.array();
    if (array.size() != 1)
        throw JSONCodingError(JSONCodingError::Kind::DataCorrupted, u"The given data was not valid JSON."_s);
    return array.at(0);
}

} // namespace

std::optional<QByteArray> withExactLongIntegers(QByteArrayView text)
{
    if (!hasLongNumberRun(text))
        return std::nullopt;
    return rewriteLongIntegers(text);
}

QJsonValue parse(QByteArrayView text)
{
    if (const std::optional<QByteArray> exact = withExactLongIntegers(text)) {
        try {
            return parseOnce(*exact, true);
        } catch (const JSONCodingError &) {
            // Report the error of the text as it came.
        }
    }
    return parseOnce(text, true);
}

bool isWritable(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            if (!isWritable(element))
                return false;
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            if (!isWritable(it.value()))
                return false;
        return true;
    }
    default:
        return true;
    }
}

QByteArray write(const QJsonValue &value)
{
    if (!isWritable(value))
        throw JSONCodingError(JSONCodingError::Kind::InvalidValue,
                              u"Unable to encode a non-finite number directly in JSON."_s);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace JSONText
