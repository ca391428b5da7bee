// The graph canvas comes from a library loaded on the graph's first showing: the application
// itself does not load the web engine, and a library that cannot be loaded leaves a message
// in the graph's place, with the reason in the log.

#include "support/TestEnvironment.h"

#include "bridge/AppLog.h"
#include "graph/ForceGraphWebView.h"
#include "graph/GraphCanvas.h"
#include "ui/LibraryLoader.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

bool webEngineLoaded()
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngine");
}

} // namespace

class TestGraphCanvasLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void libraryBesideTheProgram()
    {
        // In the build tree as installed: lib/lyrantis/ beside the program's bin/ folder.
        const QString path = LibraryLoader::libraryPath(ForceGraphWebView::libraryName());
        QCOMPARE(
            path,
            QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../lib/lyrantis/liblyrantis_graphweb.so"_s));
        QVERIFY2(QFile::exists(path), qPrintable(path));
        // Nothing of the web engine is loaded until a graph is shown.
        QVERIFY(!webEngineLoaded());
    }

    void unloadableLibraryShowsAMessage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << u"/nonexistent/liblyrantis_graphweb.so"_s << u"/nonexistent/"_s;
        QTest::newRow("not a library") << QString::fromUtf8(__FILE__) << u"tst_graphcanvasloader"_s;
        QTest::newRow("not a plugin") << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + u"/libQt6Core.so.6"_s
                                      << u"libQt6Core"_s;
        // Another feature's library: it loads, and offers something else.
        QTest::newRow("another library") << LibraryLoader::libraryPath(u"lyrantis_print"_s)
                                         << QString::fromLatin1(qobject_interface_iid<GraphCanvas::Factory *>());
    }

    void unloadableLibraryShowsAMessage()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QStringList log;
        AppLog::setSink([&log](const QByteArray &bytes) { log.append(QString::fromUtf8(bytes).trimmed()); });
        LibraryLoader::setLibraryPath(ForceGraphWebView::libraryName(), path);
        {
            ForceGraphWebView view([](const ForceGraphNode &, bool) {});
            ForceGraphData data;
            data.nodes.append(ForceGraphNode{});
            view.setGraph(data, 200);
            view.resize(400, 300);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QVERIFY(!view.webView());
            QVERIFY(view.unavailableMessage());
            QVERIFY(view.unavailableMessage()->isVisible());
            QCOMPARE(view.unavailableMessage()->text(), u"The graph view is not available."_s);
            // The graph handed over waits, and nothing is tried again on the next showing.
            QVERIFY(view.bridge()->pendingData());
            QVERIFY(!view.bridge()->hasInjected());
            view.hide();
            view.show();
            QCOMPARE(log.size(), 1);
        }
        AppLog::setSink({});
        LibraryLoader::setLibraryPath(ForceGraphWebView::libraryName(), {});
        QVERIFY2(log.first().startsWith(u"[ERROR] Graph view unavailable: "_s), qPrintable(log.first()));
        QVERIFY2(log.first().contains(reason), qPrintable(log.first()));
        QVERIFY(!webEngineLoaded());
    }
};

TESTKIT_GUI_MAIN(TestGraphCanvasLoader)

#include "tst_graphcanvasloader.moc"
