/*
 * Turns vCard bytes into contact records in four stages that run as bytes arrive. feed settles the
 * text encoding from the first three bytes and converts UTF-16 to UTF-8. feedUtf8 cuts physical
 * lines at LF, CR or a CR run before LF, and physicalLine joins folded lines and quoted-printable
 * soft breaks into one pending logical line. logicalLine decodes that line and updates the
 * innermost open card; cards sit on a stack from BEGIN to END and move to the finished list at
 * END. finish flushes the last partial and pending lines and drops cards still open; skipped
 * values and 2.1 base64 runs are never buffered.
 */
#include "VCardReader.h"

#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

using namespace Qt::StringLiterals;

namespace {

// Space and tab only: the characters that mark a folded continuation line and that may pad a
// base64 line.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The position of the colon that ends the name and parameters, outside quotes; -1 if none.
qsizetype valueSeparator(QByteArrayView line)
{
    // A double quote toggles the quoted state, so a colon inside a quoted parameter value such as
    // LABEL="a:b" does not end the head.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

// The property name and parameters found before the value separator.
struct Head
{
    QByteArray name; // upper case, without group
    QList<QByteArray> parameters; // as written, upper case keys kept as they are
};

// The group prefix up to the last dot is cut, so "item1.TEL;TYPE=CELL" gives the name "TEL" and
// the parameters ["TYPE=CELL"].
Head parseHead(QByteArrayView head)
{
    Head result;
    const QList<QByteArray> parts = head.toByteArray().split(';');
    QByteArray name = parts.value(0).trimmed();
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0)
        name = name.mid(dot + 1);
    result.name = name.toUpper();
    for (qsizetype i = 1; i < parts.size(); ++i)
        result.parameters.append(parts.at(i).trimmed());
    return result;
}

// The name and parameters of a line whose value may still be incomplete.
Head headOf(QByteArrayView line)
{
    // When the colon has not arrived yet, for example because a fold split the head, the whole
    // line is read as the head.
    const qsizetype colon = valueSeparator(line);
    return parseHead(colon < 0 ? line : line.first(colon));
}

// The values of a parameter ("TYPE=a,b" or, in vCard 2.1, a bare value such as "QUOTED-PRINTABLE").
bool hasParameter(const Head &head, QByteArrayView key, QByteArrayView value)
{
    // A parameter without "=" is compared with the value alone, whatever the key, which is how the
    // 2.1 bare "QUOTED-PRINTABLE" matches ENCODING. With "=", quotes are removed and each
    // comma-separated value is compared without case: TYPE="home,cell" matches CELL.
    for (const QByteArray &parameter : head.parameters) {
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0) {
            if (parameter.trimmed().compare(value, Qt::CaseInsensitive) == 0)
                return true;
            continue;
        }
        if (QByteArrayView(parameter).first(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray values = parameter.mid(equals + 1).trimmed();
        values.replace('"', QByteArray());
        for (const QByteArray &v : values.split(','))
            if (v.trimmed().compare(value, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

QByteArray parameterValue(const Head &head, QByteArrayView key)
{
    for (const QByteArray &parameter : head.parameters) {
        const qsizetype equals = parameter.indexOf('=');
        if (equals >= 0 && QByteArrayView(parameter).first(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            QByteArray value = parameter.mid(equals + 1).trimmed();
            value.replace('"', QByteArray());
            return value;
        }
    }
    return {};
}

bool isQuotedPrintable(const Head &head)
{
    return hasParameter(head, "ENCODING", "QUOTED-PRINTABLE");
}

// Both spellings of the base64 encoding are accepted, compared without case.
bool isBase64(const Head &head)
{
    return hasParameter(head, "ENCODING", "BASE64") || hasParameter(head, "ENCODING", "B");
}

// Properties logicalLine never reads and whose values may be large; physicalLine keeps only their
// head and drops them at flush.
bool isSkippedProperty(QByteArrayView name)
{
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

// Tells a 2.1 base64 continuation line from the next property: it must be non-empty and hold only
// the base64 alphabet, padding and blanks.
bool looksLikeBase64(QByteArrayView line)
{
    if (line.isEmpty())
        return false;
    for (const char c : line) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
            || c == '/' || c == '=' || isBlank(c);
        if (!ok)
            return false;
    }
    return true;
}

// -1 for a non-hex character, which makes decodeQuotedPrintable keep the "=" as written.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Works on bytes; the charset is applied later by decodeText. "caf=C3=A9" gives c, a, f, 0xC3,
// 0xA9. An "=" not followed by two hex digits is kept, except a lone "=" as the very last byte,
// which is dropped.
QByteArray decodeQuotedPrintable(QByteArrayView value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '=' && i + 2 < value.size() + 0 && i + 2 <= value.size() - 1) {
            const int high = hexValue(value[i + 1]);
            const int low = hexValue(value[i + 2]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        if (c == '=' && i == value.size() - 1)
            break; // a soft break at the very end
        out += c;
    }
    return out;
}

// Bytes in a named character set as text; nullopt when the set is unknown.
std::optional<QString> convert(const QByteArray &bytes, const QByteArray &charset)
{
    // UTF-8 is decoded by Qt; any other name must be at most 40 letters, digits and - _ . : before
    // iconv sees it, so a malformed CHARSET yields nullopt and decodeText's fallback.
    const QByteArray name = charset.trimmed().toUpper();
    if (name == "UTF-8" || name == "UTF8")
        return QString::fromUtf8(bytes);
    if (name.isEmpty() || name.size() > 40)
        return std::nullopt;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':'))
            return std::nullopt;
    iconv_t converter = iconv_open("UTF-8", name.constData());
    if (converter == iconv_t(-1))
        return std::nullopt;
    // Room for four UTF-8 bytes per input byte plus 16; if iconv still stops for another reason,
    // the loop ends and the text converted so far is kept.
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        // A call that does not fail has consumed all remaining input.
        if (iconv(converter, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        // Both an invalid sequence and an incomplete one at the end skip a single input byte after
        // the replacement, then conversion resumes on the next byte.
        if (errno == EILSEQ || errno == EINVAL) {
            // An undecodable byte becomes the replacement character.
            if (outLeft < 3)
                break;
            *outPtr++ = char(0xEF);
            *outPtr++ = char(0xBF);
            *outPtr++ = char(0xBD);
            outLeft -= 3;
            ++in;
            --inLeft;
        } else {
            break;
        }
    }
    iconv_close(converter);
    // outLeft counts the output bytes iconv never filled, so only the written part stays.
    out.truncate(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}

// An unknown or rejected CHARSET falls through to the same guess as a missing one: strict UTF-8,
// and Latin-1 for the whole value if any sequence is invalid, so the lone byte 0xE9 becomes "é".
QString decodeText(const QByteArray &bytes, const QByteArray &charset)
{
    if (!charset.isEmpty())
        if (const auto converted = convert(bytes, charset))
            return *converted;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes); // older exports in a single-byte encoding
    return text;
}

// Splits at every `separator` that is not escaped; escapes stay in the pieces.
QStringList splitUnescaped(const QString &value, QChar separator)
{
    // A backslash and the character after it are copied as a pair, so "Doe\;Jr;John" splits into
    // "Doe\;Jr" and "John". The result always holds at least one piece, an empty one for empty
    // input.
    QStringList result;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            current += c;
            current += value[++i];
        } else if (c == separator) {
            result.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    result.append(current);
    return result;
}

// Undoes the text escapes \\ \, \; \n.
QString unescapeText(const QString &value)
{
    // Any escaped character other than n or N stands for itself, so "\," gives "," and "\\" gives
    // "\"; a backslash as the last character is kept.
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            result += (next == u'n' || next == u'N') ? QChar(u'\n') : next;
        } else {
            result += c;
        }
    }
    return result;
}

// One name component: several values (unescaped commas) joined by a blank.
QString nameComponent(const QString &component)
{
    // Empty values are dropped before joining: "Anne,,Marie" gives "Anne Marie".
    QStringList values;
    for (const QString &value : splitUnescaped(component, u','))
        values.append(unescapeText(value).trimmed());
    values.removeAll(QString());
    return values.join(u' ');
}

// Plain text is unescaped and trimmed; a URI value (VALUE=uri or a tel: prefix) loses the scheme
// and any ;parameters without unescaping, so "tel:+1-555-0100;ext=12" gives "+1-555-0100".
QString phoneNumber(const Head &head, const QString &value)
{
    const QString trimmed = value.trimmed();
    const bool uri = hasParameter(head, "VALUE", "uri") || trimmed.startsWith(u"tel:", Qt::CaseInsensitive);
    if (!uri)
        return unescapeText(trimmed).trimmed();
    QString number = trimmed;
    if (number.startsWith(u"tel:", Qt::CaseInsensitive))
        number = number.mid(4);
    const qsizetype parameters = number.indexOf(u';');
    if (parameters >= 0)
        number.truncate(parameters);
    return number.trimmed();
}

} // namespace

// The first three bytes wait in m_head, since a byte-order mark may be split across calls. After a
// UTF-16 mark, feed is called again with the rest, which now takes the UTF-16 path; no mark means
// UTF-8 with nothing removed.
void VCardReader::feed(QByteArrayView bytes)
{
    if (m_encoding == Encoding::unknown) {
        m_head.append(bytes.data(), bytes.size());
        if (m_head.size() < 3)
            return;
        const QByteArray head = std::exchange(m_head, {});
        if (head.startsWith("\xEF\xBB\xBF")) {
            m_encoding = Encoding::utf8;
            feedUtf8(QByteArrayView(head).sliced(3));
        } else if (head.startsWith("\xFF\xFE")) {
            m_encoding = Encoding::utf16le;
            feed(QByteArrayView(head).sliced(2));
        } else if (head.startsWith("\xFE\xFF")) {
            m_encoding = Encoding::utf16be;
            feed(QByteArrayView(head).sliced(2));
        } else {
            m_encoding = Encoding::utf8;
            feedUtf8(head);
        }
        return;
    }
    if (m_encoding == Encoding::utf8) {
        feedUtf8(bytes);
        return;
    }
    // UTF-16: whole code units only, then on as UTF-8.
    m_utf16Carry.append(bytes.data(), bytes.size());
    // An odd trailing byte stays in m_utf16Carry for the next piece: 5 bytes give 2 code units and
    // leave 1.
    const qsizetype usable = m_utf16Carry.size() & ~qsizetype(1);
    QString text(usable / 2, Qt::Uninitialized);
    const auto *units = reinterpret_cast<const uchar *>(m_utf16Carry.constData());
    for (qsizetype i = 0; i < usable / 2; ++i) {
        const uchar a = units[2 * i];
        const uchar b = units[2 * i + 1];
        // Little-endian puts the low byte first, so 0x41 0x00 gives "A" in utf16le and 0x00 0x41
        // does in utf16be.
        text[i] = QChar(m_encoding == Encoding::utf16le ? char16_t(a | (b << 8)) : char16_t((a << 8) | b));
    }
    m_utf16Carry.remove(0, usable);
    // A surrogate pair split across pieces waits for its second half.
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        const char16_t high = text.back().unicode();
        text.chop(1);
        // The high surrogate goes back as two bytes in file order, ahead of any odd byte already
        // carried, so the next call rebuilds it just before its low half.
        const char pair[2] = {m_encoding == Encoding::utf16le ? char(high & 0xFF) : char(high >> 8),
                              m_encoding == Encoding::utf16le ? char(high >> 8) : char(high & 0xFF)};
        m_utf16Carry.prepend(pair, 2);
    }
    feedUtf8(text.toUtf8());
}

void VCardReader::feedUtf8(QByteArrayView bytes)
{
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at < end) {
        // m_lastWasCr lasts across calls, so a CR at the end of one piece and an LF at the start
        // of the next still end one line.
        if (m_lastWasCr) {
            // A CR ends the line unless more CRs and an LF follow (CRLF, iOS's CR CR LF).
            if (*at == '\r') {
                ++at;
                continue;
            }
            // The byte after the CR run is consumed only when it is LF; any other byte starts the
            // next line.
            m_lastWasCr = false;
            physicalLine(m_carry);
            m_carry.clear();
            if (*at == '\n')
                ++at;
            continue;
        }
        const char *stop = at;
        while (stop < end && *stop != '\n' && *stop != '\r')
            ++stop;
        // At most maximumLineLength + 1 bytes of a physical line are kept; the one extra byte lets
        // flushPending see the line was too long and drop it instead of passing a cut line on.
        const qsizetype room = maximumLineLength + 1 - m_carry.size();
        if (room > 0)
            m_carry.append(at, std::min<qsizetype>(room, stop - at));
        at = stop;
        if (at == end)
            break;
        if (*at == '\n') {
            physicalLine(m_carry);
            m_carry.clear();
        } else {
            m_lastWasCr = true;
        }
        ++at;
    }
}

void VCardReader::physicalLine(QByteArrayView line)
{
    // Checks run in priority order: a soft break, then a 2.1 base64 run, then a folded line
    // starting with a blank; otherwise the line starts a new logical line.
    if (m_softBreak) {
        // A quoted-printable value ending in "=" goes on, as written, on the next line.
        if (m_pending.endsWith('='))
            m_pending.chop(1);
        if (m_pending.size() + line.size() <= maximumLineLength)
            m_pending.append(line.data(), line.size());
        m_softBreak = line.endsWith('=');
        return;
    }
    // Base64 lines are dropped outright. The first other line ends the run; a blank one also ends
    // the property, and any other goes on through the checks below.
    if (m_base64Run) {
        if (looksLikeBase64(line) && valueSeparator(line) < 0)
            return; // more of a 2.1 base64 value nobody needs
        m_base64Run = false;
        if (line.trimmed().isEmpty()) {
            flushPending();
            return;
        }
    }
    // A folded line loses exactly one leading blank; for a skipped property nothing is added, so a
    // photo folded over many lines costs no memory.
    if (!line.isEmpty() && isBlank(line[0]) && m_havePending) {
        if (!m_pendingSkipped && m_pending.size() + line.size() <= maximumLineLength)
            m_pending.append(line.data() + 1, line.size() - 1);
        return;
    }
    flushPending();
    if (line.trimmed().isEmpty())
        return;
    // Kept whole until the next line shows whether it is folded further.
    m_pending = line.toByteArray();
    m_havePending = true;
    const Head head = headOf(line);
    m_pendingSkipped = isSkippedProperty(head.name);
    if (m_pendingSkipped)
        m_pending = m_pending.left(valueSeparator(line) + 1);
    // A soft break counts only when the head declares quoted-printable, so a value that merely
    // ends in "=" (such as base64 padding) is not joined with the next line.
    m_softBreak = isQuotedPrintable(head) && line.endsWith('=');
    // VERSION must come before the property for the 2.1 base64 rule to apply, since only the open
    // card's flag is checked.
    const bool version21 = !m_open.empty() && m_open.back().version21;
    m_base64Run = version21 && isBase64(head);
}

void VCardReader::flushPending()
{
    // Clearing m_softBreak with the pending line keeps a stale "=" from joining the next property;
    // skipped and oversized lines are discarded here.
    if (!m_havePending)
        return;
    m_havePending = false;
    m_softBreak = false;
    const QByteArray line = std::exchange(m_pending, {});
    if (!m_pendingSkipped && line.size() <= maximumLineLength)
        logicalLine(line);
    m_pendingSkipped = false;
}

void VCardReader::logicalLine(const QByteArray &line)
{
    const qsizetype colon = valueSeparator(line);
    // A colon at position 0 also rejects the line, since it leaves no name.
    if (colon <= 0)
        return; // not a content line: skipped, the card goes on
    const Head head = parseHead(QByteArrayView(line).first(colon));
    if (head.name.isEmpty())
        return;
    QByteArray raw = line.mid(colon + 1);
    // Quoted-printable escapes encode bytes of the declared charset, so they are undone before
    // decodeText applies it.
    if (isQuotedPrintable(head))
        raw = decodeQuotedPrintable(raw);

    // BEGIN:VCARD pushes a card even inside another card, so until its END the nested card
    // receives all properties and the outer one none.
    if (head.name == "BEGIN") {
        if (raw.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0)
            m_open.emplace_back();
        return;
    }
    // Properties outside any card are ignored.
    if (m_open.empty())
        return;
    Card &card = m_open.back();
    if (head.name == "END") {
        // END with another value, such as END:VCALENDAR, leaves the card open.
        if (raw.trimmed().compare("VCARD", Qt::CaseInsensitive) != 0)
            return;
        ContactRecord result = card.record;
        // A card without a structured name (allowed in vCard 4) of a person is named by
        // its formatted name.
        if (!card.hasName && (card.kind.isEmpty() || card.kind.compare(u"individual", Qt::CaseInsensitive) == 0))
            result.givenName = card.formattedName.trimmed();
        // The record was copied out first because pop_back destroys the card that `card` refers
        // to.
        m_open.pop_back();
        m_cards.append(result);
        return;
    }
    if (head.name == "VERSION") {
        // Any other value, or no VERSION line, leaves version21 false.
        card.version21 = raw.trimmed() == "2.1";
        return;
    }
    // Unwanted properties are dropped before any text decoding.
    const bool wanted = head.name == "N" || head.name == "FN" || head.name == "KIND"
        || head.name == "X-ADDRESSBOOKSERVER-KIND" || head.name == "TEL" || head.name == "EMAIL";
    if (!wanted)
        return;
    const QString value = decodeText(raw, parameterValue(head, "CHARSET"));
    // Only the first (family) and second (given) components are kept: "Doe;John;Q.;Dr.;" gives
    // family "Doe" and given "John". A later N replaces an earlier one.
    if (head.name == "N") {
        const QStringList parts = splitUnescaped(value, u';');
        card.hasName = true;
        card.record.familyName = nameComponent(parts.value(0));
        card.record.givenName = nameComponent(parts.value(1));
    } else if (head.name == "FN") {
        // The last FN wins; it becomes the given name at END only when no N came.
        card.formattedName = unescapeText(value);
    } else if (head.name == "KIND" || head.name == "X-ADDRESSBOOKSERVER-KIND") {
        // Both property names set the same field; the later line wins.
        card.kind = value.trimmed();
    } else if (head.name == "TEL") {
        const QString number = phoneNumber(head, value);
        if (!number.isEmpty())
            card.record.phoneNumbers.append(number);
    } else if (head.name == "EMAIL") {
        const QString address = unescapeText(value).trimmed();
        if (!address.isEmpty())
            card.record.emailAddresses.append(address);
    }
}

void VCardReader::finish()
{
    // Order matters: head bytes still waiting are parsed first, then the unterminated last
    // physical line (a trailing CR ends a last, possibly empty, line), then the pending logical
    // line flushed as it stands.
    if (m_encoding == Encoding::unknown && !m_head.isEmpty()) {
        m_encoding = Encoding::utf8;
        feedUtf8(std::exchange(m_head, {}));
    }
    if (!m_carry.isEmpty() || m_lastWasCr) {
        m_lastWasCr = false;
        physicalLine(m_carry);
        m_carry.clear();
    }
    m_softBreak = false;
    m_base64Run = false;
    flushPending();
    m_open.clear(); // cards that never ended are dropped
}

QList<ContactRecord> VCardReader::takeCards()
{
    // Leaves the list empty, so each card is handed out once; it can be called between feeds to
    // collect cards as they complete.
    return std::exchange(m_cards, {});
}

// A one-shot read of text already in memory.
QList<ContactRecord> VCardReader::read(QByteArrayView bytes)
{
    VCardReader reader;
    reader.feed(bytes);
    reader.finish();
    return reader.takeCards();
}
