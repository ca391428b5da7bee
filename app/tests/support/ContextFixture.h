#pragma once

#include "FakeBackend.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"
#include "bridge/ContactResolver.h"
#include "generation/core/SongGenerationQueue.h"
#include "shell/AppContext.h"

#include <QTest>

namespace TestKit {

// The shared set-up of the shell tests: a fresh context per test around the scripted
// backend, with a contact resolver and a song queue when the test gives them.
class ContextFixture
{
protected:
    FakeBackend *m_backend = nullptr;
    AppContext *m_context = nullptr;

    // Replaces the context (and everything it owns) with a new one.
    void replaceContext(ContactResolver *contactResolver = nullptr, SongGenerationQueue *songQueue = nullptr)
    {
        dropContext();
        m_backend = new FakeBackend;
        m_context = new AppContext(m_backend, contactResolver, songQueue, nullptr);
    }

    void dropContext()
    {
        delete m_context;
        m_context = nullptr;
        m_backend = nullptr;
    }

    // Lets the backend read a status: it is connected afterwards.
    void connectBackend(bool hasData = false, const QString &provider = u"ollama"_s)
    {
        m_backend->failures.remove(u"status"_s);
        m_backend->results.insert(u"status"_s, statusJson(hasData, provider));
        QVERIFY(TestKit::run(m_backend->fetchStatus()));
        QVERIFY(m_backend->isConnected());
    }
};

} // namespace TestKit
