/*
 * Turns the edit form into the JSON fields of a song update. build() maps every field, changed()
 * builds both the edited and the starting form and keeps only the entries that differ, and bpm()
 * parses the typed tempo strictly.
 */
#include "SongUpdateFields.h"

using namespace Qt::StringLiterals;

namespace {

JSONValue textOrNull(const QString &text)
{
    // An empty text becomes JSON null rather than an empty string.
    return text.isEmpty() ? JSONValue() : JSONValue(text);
}

} // namespace

QMap<QString, JSONValue> SongUpdateFields::build(const EditSnapshot &form)
{
    JSONValue tags = JSONValue::array();
    for (const QString &tag : form.tags)
        tags.append(tag);
    const std::optional<qint64> number = bpm(form.bpm);
    return {
        {u"title"_s, JSONValue(form.title)},
        {u"genre"_s, textOrNull(form.genre)},
        {u"mood"_s, textOrNull(form.mood)},
        {u"key"_s, textOrNull(form.key)},
        {u"notes"_s, textOrNull(form.notes)},
        {u"lyrics"_s, JSONValue(form.lyrics)},
        {u"tags"_s, tags},
        {u"bpm"_s, number ? JSONValue(*number) : JSONValue()},
    };
}

QMap<QString, JSONValue> SongUpdateFields::changed(const EditSnapshot &form, const EditSnapshot &base)
{
    QMap<QString, JSONValue> fields = build(form);
    const QMap<QString, JSONValue> before = build(base);
    // Both maps have the same keys, so a field is dropped exactly when both forms give an equal
    // value; for example, the bpm texts "120" and "+120" both give 120.
    fields.removeIf([&before](const auto &field) { return before.value(field.key()) == field.value(); });
    return fields;
}

std::optional<qint64> SongUpdateFields::bpm(const QString &typed)
{
    qsizetype start = 0;
    if (typed.startsWith(u'+') || typed.startsWith(u'-'))
        start = 1;
    // An empty text or a lone sign has no digits.
    if (start == typed.size())
        return std::nullopt;
    for (qsizetype i = start; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        // Only ASCII 0–9 pass, so blanks, digits of other scripts and separators are refused
        // before toLongLong sees them.
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = typed.toLongLong(&ok, 10);
    // toLongLong fails for values beyond the 64-bit range, such as twenty nines.
    if (!ok)
        return std::nullopt;
    return value;
}
