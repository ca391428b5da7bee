/*
 * Turns the new-song form's texts into the JSON fields of the create request. toJson always puts
 * in the trimmed title, adds each other text only when it is not empty, parses the tempo with
 * bpmFrom and splits the tags with tagsFrom, which trims with trimBlanks.
 */
#include "NewSongFields.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

bool isBlank(QChar c)
{
    // Tab is named on its own because it is a control character, not a space separator; line
    // breaks are neither, so trimming keeps them.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QString NewSongFields::trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QStringList NewSongFields::tagsFrom(const QString &tagsText)
{
    QStringList tags;
    // SkipEmptyParts drops only pieces with nothing in them; a piece of blanks such as " " is
    // empty only after trimming and is dropped by the check below, so "Rock, ,Pop" gives "rock",
    // "pop".
    for (const QString &piece : tagsText.split(u',', Qt::SkipEmptyParts)) {
        const QString tag = trimBlanks(piece).toLower();
        if (!tag.isEmpty())
            tags.append(tag);
    }
    return tags;
}

std::optional<qint64> NewSongFields::bpmFrom(const QString &bpm)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < bpm.size() && (bpm[i] == u'+' || bpm[i] == u'-')) {
        negative = bpm[i] == u'-';
        ++i;
    }
    // An empty text or a lone sign has no digits and gives no value; a leading or trailing blank
    // fails at the digit check.
    if (i == bpm.size())
        return std::nullopt;
    // Accumulated as a negative number, whose range holds the smallest value too.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < bpm.size(); ++i) {
        const char16_t c = bpm[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // (lowest + digit) / 10 truncates toward zero, which for a negative number is its ceiling,
        // so this rejects exactly the steps where value * 10 - digit would fall below the minimum.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum's digits are only accepted with a minus sign: without one, negating them would
    // overflow.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

JSONValue NewSongFields::toJson() const
{
    JSONValue fields = JSONValue::object({{u"title"_s, trimBlanks(title)}});
    // The other texts go in as typed, without trimming, so a genre of only spaces is still sent.
    const auto text = [&fields](const QString &name, const QString &value) {
        if (!value.isEmpty())
            fields.insert(name, value);
    };
    text(u"genre"_s, genre);
    text(u"mood"_s, mood);
    // A tempo that does not parse is left out, not reported.
    if (const std::optional<qint64> tempo = bpmFrom(bpm))
        fields.insert(u"bpm"_s, JSONValue(*tempo));
    text(u"key"_s, key);
    text(u"lyrics"_s, lyrics);
    text(u"notes"_s, notes);
    const QStringList tags = tagsFrom(tagsText);
    if (!tags.isEmpty()) {
        JSONValue list = JSONValue::array();
        for (const QString &tag : tags)
            list.append(tag);
        fields.insert(u"tags"_s, list);
    }
    return fields;
}
