#pragma once

#include "bridge/JSONCodingError.h"

#include <QLatin1String>
#include <QString>

// A record that could not be read. The message gives the path from the outermost value to
// the member that failed and what was wrong with it, e.g.
//   Song.structure[1].lyrics: required member "lyrics" of SongSection is missing
// Readers build it at the innermost failure and extend the path while the error unwinds.
class RecordReadError : public JSONCodingError
{
public:
    RecordReadError(Kind kind, QString detail);
    // A failure of the member `key` itself (missing or null); `detail` names member and record.
    static RecordReadError ofMember(Kind kind, QLatin1String key, QString detail);

    // Path below the outermost record ("structure[1].lyrics"), empty at the failing value itself.
    const QString &path() const { return m_path; }
    // What was wrong, naming the member and the record that holds it.
    const QString &detail() const { return m_detail; }

    // The same failure seen from the member `key` of `record`.
    RecordReadError inMember(QLatin1String key, const char *record) const;
    // The same failure seen from the list that holds the failing element.
    RecordReadError inElement(qsizetype index) const;
    // The same failure seen from the map that holds the failing entry.
    RecordReadError inEntry(const QString &key) const;
    // The same failure named from the outermost record being read.
    RecordReadError inRecord(const char *record) const;

private:
    RecordReadError(Kind kind, QString root, QString path, QString detail, bool owned);
    static QString compose(const QString &root, const QString &path, const QString &detail);

    QString m_root;
    QString m_path;
    QString m_detail;
    bool m_owned = false; // the detail already names its member and record
};
