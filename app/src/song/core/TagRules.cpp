/*
 * Pure rules for tag lists and chip texts. adding() makes the typed text canonical and appends it
 * unless same() finds an equal entry. removing() drops every entry that same() finds equal, and
 * the chip functions only build accessible texts.
 */
#include "TagRules.h"

using namespace Qt::StringLiterals;

bool TagRules::same(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // The plain comparison settles the common case; otherwise both sides are decomposed, so a
    // precomposed "é" equals "e" followed by a combining accent.
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

bool TagRules::contains(const QStringList &tags, const QString &tag)
{
    for (const QString &entry : tags) {
        if (same(entry, tag))
            return true;
    }
    return false;
}

QString TagRules::canonical(const QString &typed)
{
    return typed.trimmed().toLower();
}

QStringList TagRules::adding(const QStringList &tags, const QString &typed)
{
    const QString tag = canonical(typed);
    // Duplicates are checked against the canonical text, so typing " Rock " into a list that holds
    // "rock" changes nothing.
    if (tag.isEmpty() || contains(tags, tag))
        return tags;
    QStringList result = tags;
    result.append(tag);
    return result;
}

QStringList TagRules::removing(const QStringList &tags, const QString &tag)
{
    QStringList result;
    for (const QString &entry : tags) {
        if (!same(entry, tag))
            result.append(entry);
    }
    return result;
}

QString TagRules::chipName(const QString &tag)
{
    return u"Tag: "_s + tag;
}

// The tappable hint applies only to chips that cannot be removed; every other chip gets an empty
// hint.
QString TagRules::chipHint(bool removable, bool tappable)
{
    // A removable chip is removed by its own button or the Delete key, not by activating it:
    // its hint would promise what activating does not do.
    if (removable)
        return {};
    if (tappable)
        return u"Double tap to filter by this tag"_s;
    return {};
}

QString TagRules::removeButtonName(const QString &tag)
{
    return u"Remove tag "_s + tag;
}
