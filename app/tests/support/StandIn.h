#pragma once

// Where the tests find Python, the repository's stand-in backend and its environment.

#include <QFileInfo>
#include <QString>
#include <QTest>

namespace TestKit {

// The interpreter that runs scripted children (found at configure time).
inline QString python()
{
    return QString::fromUtf8(LYRANTIS_TEST_PYTHON);
}

// The repository's stand-in backend project (holds src/lyrantis and .venv).
inline QString standInRoot()
{
    return QString::fromUtf8(LYRANTIS_SOURCE_DIR "/backend");
}

inline QString standInPython()
{
    using namespace Qt::StringLiterals;
    return standInRoot() + u"/.venv/bin/python"_s;
}

// The stand-in's package folder (src/lyrantis).
inline QString standInPackage()
{
    using namespace Qt::StringLiterals;
    return standInRoot() + u"/src/lyrantis"_s;
}

inline bool standInReady()
{
    using namespace Qt::StringLiterals;
    return QFileInfo::exists(standInPython()) && QFileInfo::exists(standInPackage() + u"/rpc_server.py"_s);
}

// Under CI a missing stand-in is a failure, elsewhere the test is skipped.
inline bool mustHaveStandIn()
{
    return qEnvironmentVariableIsSet("CI");
}

} // namespace TestKit

// Skips the calling test function when the stand-in backend or its environment is missing
// (fails instead when CI is set).
#define TESTKIT_REQUIRE_STAND_IN()                                                                                     \
    do {                                                                                                               \
        if (!TestKit::standInReady()) {                                                                                \
            if (TestKit::mustHaveStandIn())                                                                            \
                QFAIL("the stand-in backend and its environment are not set up (scripts/setup)");                      \
            QSKIP("the stand-in backend and its environment are not set up (scripts/setup)");                          \
        }                                                                                                              \
    } while (false)
