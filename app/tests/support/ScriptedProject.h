/*
 * Builds a throwaway backend project in a temporary folder: the fixture's scripted server copied
 * in as rpc_server.py, an empty __init__.py, a songs folder and, on request, a .venv/bin/python
 * link to the configured interpreter. The constructor points three process-wide environment
 * variables at the project root, the reply table and the record file, and the destructor unsets
 * them, so two live instances would share them. Tests write replies with setTable and read what
 * the server logged through events and the views built on it.
 */
#pragma once

#include "StandIn.h"
#include "bridge/JSONValue.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace TestKit {

// A temporary backend project whose rpc_server.py is the scripted server of the fixtures,
// run by the system's Python; LYRANTIS_AGENT_ROOT points at it while it lives.
class ScriptedProject
{
public:
    explicit ScriptedProject(bool withInterpreter = true)
    {
        m_root = m_dir.path() + u"/project"_s;
        QDir().mkpath(m_root + u"/src/lyrantis"_s);
        QDir().mkpath(m_root + u"/data/songs"_s);
        QFile::copy(QString::fromUtf8(LYRANTIS_TEST_DIR "/bvm/fixtures/scripted_server.py"),
                    m_root + u"/src/lyrantis/rpc_server.py"_s);
        QFile init(m_root + u"/src/lyrantis/__init__.py"_s);
        init.open(QIODevice::WriteOnly);
        // With withInterpreter false no .venv is made, so the project has no interpreter of its
        // own.
        if (withInterpreter) {
            QDir().mkpath(m_root + u"/.venv/bin"_s);
            QFile::link(TestKit::python(), m_root + u"/.venv/bin/python"_s);
        }
        m_record = m_dir.path() + u"/record.jsonl"_s;
        m_table = m_dir.path() + u"/table.json"_s;
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(m_root));
        qputenv("SCRIPTED_RECORD", QFile::encodeName(m_record));
        qputenv("SCRIPTED_TABLE", QFile::encodeName(m_table));
        // Writes an empty table at once, so the server finds a table file even before a test sets
        // replies.
        setTable(QJsonObject());
    }
    ~ScriptedProject()
    {
        qunsetenv("LYRANTIS_AGENT_ROOT");
        qunsetenv("SCRIPTED_RECORD");
        qunsetenv("SCRIPTED_TABLE");
    }
    ScriptedProject(const ScriptedProject &) = delete;
    ScriptedProject &operator=(const ScriptedProject &) = delete;

    const QString &root() const { return m_root; }
    QString tempPath() const { return m_dir.path(); }

    // Replies by method: {"method": [reply, ...]} (see the fixture's description).
    void setTable(const QJsonObject &table)
    {
        // QSaveFile writes to a temporary file and renames it on commit, so a running server never
        // reads a half-written table.
        QSaveFile file(m_table);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(table).toJson(QJsonDocument::Compact));
        file.commit();
    }
    void setTable(QByteArrayView json) { setTable(JSONText::parse(json).toObject()); }
    void writeEnvFile(const QByteArray &text)
    {
        QFile file(m_root + u"/.env"_s);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    // Truncates the record instead of removing it, so events from before this call drop out of
    // events().
    void clearRecord() { QFile(m_record).resize(0); }

    QList<QJsonObject> events() const
    {
        QList<QJsonObject> found;
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return found;
        // The record holds one JSON object per line; empty lines, such as the one after the final
        // newline, are skipped, and a line that does not parse yields an empty object.
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines)
            if (!line.isEmpty())
                found.append(QJsonDocument::fromJson(line).object());
        return found;
    }
    // Every request line received, parsed, in order of arrival.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> found;
        // Each request event carries the raw request text under line, which is parsed again to get
        // the request itself.
        for (const QJsonObject &event : events())
            if (event.value(u"event"_s) == u"request"_s)
                found.append(QJsonDocument::fromJson(event.value(u"line"_s).toString().toUtf8()).object());
        return found;
    }
    QStringList methods() const
    {
        QStringList names;
        for (const QJsonObject &request : requests())
            names.append(request.value(u"method"_s).toString());
        return names;
    }
    QList<QJsonObject> starts() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : events())
            if (event.value(u"event"_s) == u"start"_s)
                found.append(event);
        return found;
    }

private:
    QTemporaryDir m_dir;
    QString m_root;
    QString m_record;
    QString m_table;
};

} // namespace TestKit
