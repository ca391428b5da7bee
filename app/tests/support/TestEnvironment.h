#pragma once

// A test program's surroundings: settings, data and contacts in a temporary folder, no
// backend found, no update check; and the JSON answers most screens start from.

#include "bridge/AppSettings.h"
#include "bridge/JSONValue.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace TestKit {

// Points settings, data and contacts at a fresh temporary folder; call before the
// application object exists.
inline QTemporaryDir &isolateEnvironment()
{
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + u"/config"_s));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + u"/data"_s));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + u"/cache"_s));
    qputenv("LYRANTIS_CONTACTS_DIR", QFile::encodeName(home.path() + u"/no-contacts"_s));
    // No backend project anywhere: starting the backend reports why and starts nothing.
    qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(home.path() + u"/no-backend"_s));
    return home;
}

// Fresh settings for one test: no stored flags, and the start-up update check off.
inline void resetSettings()
{
    AppSettings *settings = AppSettings::instance();
    settings->clear();
    settings->setUpdateAutoCheckOnStartup(false);
    settings->sync();
}

inline JSONValue json(QByteArrayView text)
{
    return JSONValue::fromJson(text);
}

inline JSONValue statusJson(bool hasData, const QString &provider = u"ollama"_s, qint64 chunks = 0)
{
    return json(uR"({"chunk_count": %1, "graph_node_count": 0, "graph_edge_count": 0,
        "has_data": %2, "has_graph": false, "provider": "%3"})"_s.arg(chunks)
                    .arg(hasData ? u"true"_s : u"false"_s, provider)
                    .toUtf8());
}

inline JSONValue configJson(const QString &provider)
{
    return json(uR"({"provider": "%1", "openrouter_api_key": "", "openrouter_model": "",
        "mlx_model": "", "lyrantis_model": "", "max_tokens": 2048, "temperature": 0.7, "ollama_url": "",
        "ollama_model": "", "lmstudio_url": "", "lmstudio_model": "", "custom_api_url": "",
        "custom_api_key": "", "custom_api_model": ""})"_s.arg(provider)
                    .toUtf8());
}

} // namespace TestKit

// A test main with the environment isolated before the application exists.
#define TESTKIT_GUI_MAIN(TestObject)                                                                                   \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TestKit::isolateEnvironment();                                                                                 \
        QApplication app(argc, argv);                                                                                  \
        QCoreApplication::setOrganizationName(u"Zarvella"_s);                                                          \
        QCoreApplication::setApplicationName(u"Lyrantis"_s);                                                           \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
