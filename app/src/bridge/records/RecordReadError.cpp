/*
 * Builds a read error's message from a root record name, a path and a detail. It creates a new
 * error at each level the failure unwinds through. Readers create it at the innermost value; each
 * enclosing list, map or member then prepends its step to the path, and the outermost schema sets
 * its record name as the root.
 */
#include "RecordReadError.h"

using namespace Qt::StringLiterals;

RecordReadError::RecordReadError(Kind kind, QString detail)
    : RecordReadError(kind, QString(), QString(), std::move(detail), false)
{ }

RecordReadError::RecordReadError(Kind kind, QString root, QString path, QString detail, bool owned)
    : JSONCodingError(kind, compose(root, path, detail)),
      m_root(std::move(root)),
      m_path(std::move(path)),
      m_detail(std::move(detail)),
      m_owned(owned)
{ }

RecordReadError RecordReadError::ofMember(Kind kind, QLatin1String key, QString detail)
{
    return RecordReadError(kind, QString(), QString(key), std::move(detail), true);
}

QString RecordReadError::compose(const QString &root, const QString &path, const QString &detail)
{
    // A bracketed path joins the root without a dot. Root "Song" with path "structure[1].lyrics"
    // gives "Song.structure[1].lyrics", while an empty root with "[2].name" stays "[2].name".
    QString where = root;
    if (!path.isEmpty()) {
        if (!where.isEmpty() && !path.startsWith(u'['))
            where += u'.';
        where += path;
    }
    if (where.isEmpty())
        return detail;
    return where + u": "_s + detail;
}

static QString joined(const QString &head, const QString &tail)
{
    if (tail.isEmpty())
        return head;
    if (tail.startsWith(u'['))
        return head + tail;
    return head + u'.' + tail;
}

RecordReadError RecordReadError::inMember(QLatin1String key, const char *record) const
{
    QString detail = m_detail;
    // Only a detail that does not yet name its member gets this suffix. The result is marked
    // owned, so outer members add nothing and each member is named once.
    if (!m_owned)
        detail += u" (member \""_s + key + u"\" of "_s + QLatin1String(record) + u')';
    return RecordReadError(kind(), QString(), joined(QString(key), m_path), detail, true);
}

RecordReadError RecordReadError::inElement(qsizetype index) const
{
    const QString head = u'[' + QString::number(index) + u']';
    return RecordReadError(kind(), QString(), joined(head, m_path), m_detail, m_owned);
}

RecordReadError RecordReadError::inEntry(const QString &key) const
{
    return RecordReadError(kind(), QString(), joined(key, m_path), m_detail, m_owned);
}

RecordReadError RecordReadError::inRecord(const char *record) const
{
    // Keeps the path but replaces any root, so only the outermost record's name leads the message.
    return RecordReadError(kind(), QLatin1String(record), m_path, m_detail, m_owned);
}
