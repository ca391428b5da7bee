// Every screen of the application once, against the stand-in backend: the application starts
// (onboarding done) through LyrantisApp as main() starts it, the stand-in imports and
// analyses its sample messages and writes a song, then every tab is opened and the song's
// window. A screen fails when anything is logged as a warning or an error while it shows (Qt's
// messages, the graph page's script console and the application's own log), when it has no
// visible widget, or when it paints a single colour. One screenshot per screen is written to
// <build folder>/smoke-screens/<screen>.png.
//
// Each screen is also held to what every screen keeps (ScreenAudit): the connection badge covers
// none of its controls or texts at the minimum and the default window size; no button, menu item
// or tab marks a mnemonic; no text is cut while its room would hold it; every control is reached
// with Tab and has an accessible name; Tab goes in reading order and stops nowhere nameless;
// every button's text reads at 4.5:1; every window listed to a screen reader is named by its
// title with a window's role. The sheets are held to the same. Every finding goes to
// <build folder>/smoke-screens/audit.txt. A finding fails the screen unless the table
// knownFaults below names it; an entry there that no longer occurs fails too, so the table only
// shrinks. LYRANTIS_SMOKE_STRICT=1 leaves the table out.

#include "smoke/ScreenAudit.h"
#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/AppLog.h"
#include "bridge/records/AnalyzeResult.h"
#include "bridge/records/Song.h"
#include "library/NewSongSheet.h"
#include "shell/AboutView.h"
#include "shell/AppContext.h"
#include "shell/ConnectionBadge.h"
#include "shell/ContentView.h"
#include "shell/LyrantisApp.h"
#include "shell/MainWindow.h"
#include "shell/OnboardingView.h"
#include "shell/ScreenRegistry.h"
#include "shell/SongWindow.h"
#include "song/SongWindowView.h"
#include "graph/ForceGraphWebView.h"
#include "sources/SourcesView.h"
#include "settings/SettingsView.h"
#include "graph/GraphView.h"
#include "generation/core/SongGenerationQueue.h"
#include "sources/EditSourceSheet.h"
#include "sources/PasteTextSheet.h"
#include "sources/core/SourceText.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <QSignalSpy>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <array>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What was logged since the last take(): Qt's warnings and worse, and the application's log
// lines that report an error. Everything is passed on to standard error as well.
class LogWatch
{
public:
    static LogWatch &instance()
    {
        static LogWatch watch;
        return watch;
    }

    void install()
    {
        m_previous = qInstallMessageHandler(&LogWatch::handle);
        AppLog::setSink([](const QByteArray &bytes) {
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
            instance().appLog(bytes);
        });
    }

    void uninstall()
    {
        AppLog::setSink({});
        qInstallMessageHandler(m_previous);
    }

    QStringList take() { return std::exchange(m_problems, {}); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogWatch &watch = instance();
        const bool platformOnly = isPlatformNotice(message);
        if (type != QtDebugMsg && type != QtInfoMsg && !platformOnly)
            watch.m_problems.append(u"%1: %2"_s.arg(QString::fromUtf8(context.category), message));
        if (watch.m_previous)
            watch.m_previous(type, context, message);
    }

    // What the offscreen platform cannot do, said of every window shown (raise(),
    // propagateSizeHints() ...), and the web engine's notice that it draws without OpenGL,
    // which the offscreen platform lacks: not faults of a screen.
    static bool isPlatformNotice(const QString &message)
    {
        if (message.startsWith(u"This plugin does not support "_s))
            return true;
        static const QStringList withoutOpenGl{
            u"WebEngineContext used before QtWebEngineCore::initialize() or OpenGL context creation failed."_s,
            u"No suitable graphics backend found"_s};
        return QGuiApplication::platformName() == u"offscreen"_s && withoutOpenGl.contains(message.trimmed());
    }

    void appLog(const QByteArray &bytes)
    {
        m_tail += bytes;
        const qsizetype end = m_tail.lastIndexOf('\n');
        if (end < 0)
            return;
        for (const QByteArray &line : m_tail.left(end).split('\n')) {
            // The application's errors, and a failure inside the stand-in (relayed standard error).
            if (line.startsWith("[ERROR]") || line.contains("Traceback"))
                m_problems.append(QString::fromUtf8(line));
        }
        m_tail.remove(0, end + 1);
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_problems;
    QByteArray m_tail;
};

// The build folder (the nearest folder above the test program holding CMakeCache.txt).
QString buildFolder()
{
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (dir.exists(u"CMakeCache.txt"_s))
            return dir.path();
    } while (dir.cdUp());
    return QCoreApplication::applicationDirPath();
}

QString fileNameOf(const QString &title)
{
    QString name;
    for (const QChar c : title.toLower())
        name += c.isLetterOrNumber() ? c : u'-';
    while (name.contains(u"--"_s))
        name.replace(u"--"_s, u"-"_s);
    return name;
}

int visibleChildren(const QWidget *root)
{
    int count = 0;
    for (const QWidget *child : root->findChildren<QWidget *>()) {
        if (child->isVisibleTo(root) && !child->size().isEmpty())
            ++count;
    }
    return count;
}

bool isOneColour(const QImage &image)
{
    const QImage plain = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = plain.pixel(0, 0);
    for (int y = 0; y < plain.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(plain.constScanLine(y));
        for (int x = 0; x < plain.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

// Faults of screens that are being mended elsewhere: screen, check and a part of the widget's
// description. Each entry must still occur; remove it once its screen is mended.
struct KnownFault
{
    const char *screen;
    const char *check;
    const char *widget;
};
// Empty: every screen passes every check.
constexpr std::array<KnownFault, 0> knownFaults{};

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    auto out = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [out](const QVariant &value) { *out = value; });
    (void)QTest::qWaitFor([out] { return out->has_value(); }, 10000);
    return out->value_or(QVariant());
}

} // namespace

class TestSmoke : public QObject
{
    Q_OBJECT

private:
    QString m_screens;
    TestKit::FakeBackend *m_backend = nullptr;
    AppContext *m_context = nullptr;
    std::unique_ptr<LyrantisApp> m_app;
    MainWindow *m_window = nullptr;
    QString m_songId;

    // Lets the screen's first requests come back: done when no request was sent for a while.
    void settle()
    {
        qsizetype seen = -1;
        QElapsedTimer quiet;
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < 5000) {
            if (m_backend->calls.size() != seen) {
                seen = m_backend->calls.size();
                quiet.start();
            } else if (quiet.elapsed() > 400) {
                break;
            }
            QTest::qWait(50);
        }
    }

    // Saves the picture and checks that the screen shows something and logged nothing.
    void checkScreen(const QString &name, QWidget *screen, const QImage &picture)
    {
        const QString path = m_screens + u"/"_s + fileNameOf(name) + u".png"_s;
        QVERIFY2(picture.save(path), qPrintable(path));
        const QStringList problems = LogWatch::instance().take();
        QVERIFY2(problems.isEmpty(), qPrintable(name + u" logged:\n"_s + problems.join(u'\n')));
        QVERIFY2(visibleChildren(screen) > 0, qPrintable(name + u" shows no widget"_s));
        QVERIFY2(!isOneColour(screen->grab().toImage()), qPrintable(name + u" paints a single colour"_s));
    }

    static QWidget *firstFocusable(QWidget *window)
    {
        QWidget *first = window->nextInFocusChain();
        while (first != window && !(first->focusPolicy() & Qt::TabFocus && first->isVisible()))
            first = first->nextInFocusChain();
        return first;
    }

    // Clicks the first row of every shown list that has no selection yet, as a user opening the
    // first item does, so that the screen shows its details too.
    void openFirstItems(QWidget *screen)
    {
        for (QAbstractItemView *view : screen->findChildren<QAbstractItemView *>()) {
            if (!view->isVisible() || qobject_cast<QHeaderView *>(view) || !view->model() || !view->selectionModel()
                || view->selectionModel()->hasSelection() || view->model()->rowCount(view->rootIndex()) == 0)
                continue;
            const QRect row = view->visualRect(view->model()->index(0, 0, view->rootIndex()));
            if (row.isEmpty())
                continue;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
            settle();
        }
    }

    // What every screen keeps, on the screen as it shows now (see the top of this file).
    void auditScreen(const QString &name, QWidget *screen, QWidget *focusStart, bool inMainWindow)
    {
        // At the minimum and the default window size: the badge covers nothing, no text is cut.
        QList<ScreenAudit::Finding> findings;
        const QList<QSize> sizes{m_window->minimumSizeHint(), QSize(MainWindow::defaultSize)};
        for (const QSize size : inMainWindow ? sizes : QList<QSize>{}) {
            m_window->resize(size);
            QTRY_COMPARE(m_window->size(), size.expandedTo(m_window->minimumSize()));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // laid out at that size
            const QString window = u", window %1x%2"_s.arg(m_window->width()).arg(m_window->height());
            QList<ScreenAudit::Finding> atSize = ScreenAudit::covered(m_window->contentView()->connectionBadge(), screen);
            atSize += ScreenAudit::cutTexts(screen);
            for (ScreenAudit::Finding &finding : atSize) {
                finding.detail += window;
                findings.append(finding);
            }
        }
        if (!inMainWindow)
            findings += ScreenAudit::cutTexts(screen);
        findings += ScreenAudit::mnemonics(screen);
        findings += ScreenAudit::contrast(screen->window(), screen);
        findings += ScreenAudit::keyboard(screen->window(), screen, focusStart);
        findings += ScreenAudit::windows();

        const bool strict = qEnvironmentVariableIntValue("LYRANTIS_SMOKE_STRICT") == 1;
        QStringList faults;
        QStringList known;
        QList<bool> occurred(std::size(knownFaults), false);
        QFile report(m_screens + u"/audit.txt"_s);
        QVERIFY(report.open(QIODevice::Append | QIODevice::Text));
        for (const ScreenAudit::Finding &finding : std::as_const(findings)) {
            report.write((name + u" | "_s + finding.toString() + u'\n').toUtf8());
            bool isKnown = false;
            for (size_t i = 0; i < std::size(knownFaults) && !strict; ++i) {
                const KnownFault &fault = knownFaults[i];
                if (name == QLatin1String(fault.screen) && finding.check == QLatin1String(fault.check)
                    && finding.widget.contains(QString::fromUtf8(fault.widget))) {
                    occurred[i] = true;
                    isKnown = true;
                }
            }
            (isKnown ? known : faults).append(finding.toString());
        }
        for (size_t i = 0; i < std::size(knownFaults) && !strict; ++i) {
            if (name == QLatin1String(knownFaults[i].screen) && !occurred[i])
                faults.append(u"known fault no longer occurs, remove it from knownFaults: %1: %2"_s.arg(
                    QLatin1String(knownFaults[i].check), QString::fromUtf8(knownFaults[i].widget)));
        }
        if (!known.isEmpty())
            qInfo().noquote() << name << u"known faults:\n  "_s + known.join(u"\n  "_s);
        QVERIFY2(faults.isEmpty(), qPrintable(name + u":\n  "_s + faults.join(u"\n  "_s)));
    }

    // The graph page's canvas (the web engine draws offscreen; a widget grab does not show it).
    static QImage graphCanvas(QWebEnginePage *page)
    {
        const QString url = evaluate(page,
                                     u"(function () { var c = document.querySelector('canvas');"
                                     " return c ? c.toDataURL('image/png') : ''; })()"_s)
                                .toString();
        const QString prefix = u"data:image/png;base64,"_s;
        if (!url.startsWith(prefix))
            return {};
        return QImage::fromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), "PNG");
    }

private Q_SLOTS:
    void initTestCase()
    {
        TESTKIT_REQUIRE_STAND_IN();
        m_screens = buildFolder() + u"/smoke-screens"_s;
        QDir(m_screens).removeRecursively();
        QVERIFY(QDir().mkpath(m_screens));

        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
        qputenv("LYRANTIS_TEST_FAST", "1");
        for (const char *hook : {"LYRANTIS_TEST_DELAY", "LYRANTIS_TEST_ERROR", "LYRANTIS_TEST_CRASH",
                                 "LYRANTIS_TEST_MALFORMED", "LYRANTIS_TEST_BAD_STDERR"})
            qunsetenv(hook);
        TestKit::resetSettings();
        AppSettings::instance()->setOnboardingComplete(true);
        QApplication::setQuitOnLastWindowClosed(false);
        LogWatch::instance().install();

        m_backend = new TestKit::FakeBackend(TestKit::FakeBackend::Mode::passThrough);
        m_context = new AppContext(m_backend, nullptr, nullptr, nullptr);
        m_app = std::make_unique<LyrantisApp>(m_context);
        m_app->start();
        QCOMPARE(m_app->mainWindows().size(), 1);
        m_window = m_app->mainWindows().first();
        QVERIFY(m_window->contentView());
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->isConnected(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->isAutoIngesting(), 20000);

        // A knowledge graph and a song, as after a first session.
        const auto analysed = TestKit::finish(m_backend->analyze(false, std::nullopt), 20000);
        QVERIFY2(analysed.value, qPrintable(analysed.error + u' ' + analysed.errorText));
        const auto song = TestKit::finish(m_backend->explore(JSONValue::object()), 20000);
        QVERIFY2(song.value && song.value->id, qPrintable(song.error + u' ' + song.errorText));
        m_songId = *song.value->id;
        settle();
        const QStringList problems = LogWatch::instance().take();
        QVERIFY2(problems.isEmpty(), qPrintable(u"the start logged:\n"_s + problems.join(u'\n')));
    }

    void cleanupTestCase()
    {
        if (m_context)
            SongWindow::closeAll(m_context);
        if (m_window)
            m_window->close();
        m_app.reset();
        delete m_context;
        m_context = nullptr;
        LogWatch::instance().uninstall();
    }

    void tab_data()
    {
        QTest::addColumn<int>("tab");
        for (const ScreenRegistry::Entry &entry : ScreenRegistry::entries())
            QTest::newRow(qPrintable(entry.title)) << AppTabs::rawValue(entry.tab);
    }
    void tab()
    {
        QFETCH(int, tab);
        const AppTab appTab = *AppTabs::fromRawValue(tab);
        ContentView *content = m_window->contentView();
        LogWatch::instance().take();
        content->setSelectedTab(tab);
        QWidget *screen = content->screen(appTab);
        QVERIFY(content->tabWidget()->currentWidget()->isAncestorOf(screen));
        QTRY_VERIFY(screen->isVisible());
        settle();
        openFirstItems(screen);

        QImage picture = m_window->grab().toImage();
        if (appTab == AppTab::graph) {
            // Saved now too, in case the page's checks fail.
            picture.save(m_screens + u"/graph.png"_s);
            // The page has loaded and drawn the stand-in's graph: labels went onto its canvas.
            auto *graph = screen->findChild<ForceGraphWebView *>();
            QVERIFY(graph);
            QTRY_VERIFY_WITH_TIMEOUT(graph->webView() && graph->bridge()->hasInjected(), 20000);
            QWebEnginePage *page = graph->webView()->page();
            evaluate(page, u"window._graphTestHook = {}; 1"_s);
            auto *reload = TestKit::findShownByAccessibleName<QPushButton>(screen, u"Reload"_s);
            QVERIFY(reload);
            QTRY_VERIFY(reload->isEnabled());
            reload->click();
            const QString labels = u"(window._graphTestHook.labels || []).length"_s;
            QTRY_VERIFY_WITH_TIMEOUT(evaluate(page, labels).toInt() > 0, 15000);
            QTRY_VERIFY_WITH_TIMEOUT(evaluate(page, u"window._graphTestHook.fitted()"_s).toBool(), 15000);
            // The canvas painted where the web view sits in the window's picture.
            const QImage canvas = graphCanvas(page);
            QVERIFY2(!canvas.isNull() && !isOneColour(canvas), "the graph page's canvas is empty");
            QPainter painter(&picture);
            const QRect place(graph->webView()->mapTo(m_window, QPoint()), graph->webView()->size());
            painter.fillRect(place, Qt::white);
            painter.drawImage(place, canvas);
        }
        checkScreen(ScreenRegistry::entry(appTab).title, screen, picture);
        auditScreen(ScreenRegistry::entry(appTab).title, screen, content->tabWidget()->tabBar(), true);
        m_window->resize(MainWindow::defaultSize);
    }

    // Each screen's main actions, started by their keys: the focus stays on the control or goes
    // where the next step is, never onto a neighbour. Each row sets up what it needs and
    // leaves the screen as it found it.
    void mainActionsKeepTheFocus_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("action");
        QTest::newRow("Queue: Start, then Stop") << AppTabs::rawValue(AppTab::queue) << u"start and stop"_s;
        QTest::newRow("Articles: Return in the address field") << AppTabs::rawValue(AppTab::articles)
                                                               << u"add address"_s;
        QTest::newRow("Library: Return on a row") << AppTabs::rawValue(AppTab::library) << u"open row"_s;
        QTest::newRow("Chat: New session") << AppTabs::rawValue(AppTab::chat) << u"new session"_s;
        QTest::newRow("Graph: Reload") << AppTabs::rawValue(AppTab::graph) << u"reload"_s;
        QTest::newRow("Settings: Save Settings") << AppTabs::rawValue(AppTab::settings) << u"save"_s;
    }

    void mainActionsKeepTheFocus()
    {
        QFETCH(int, tab);
        QFETCH(QString, action);
        const AppTab appTab = *AppTabs::fromRawValue(tab);
        ContentView *content = m_window->contentView();
        content->setSelectedTab(tab);
        QWidget *screen = content->screen(appTab);
        QTRY_VERIFY(screen->isVisible());
        const auto shown = [screen](const QString &name) {
            return TestKit::findShownByAccessibleName<QWidget>(screen, name);
        };
        QList<ScreenAudit::Finding> findings;
        if (action == u"start and stop"_s) {
            SongGenerationQueue *queue = m_context->songQueue();
            QWidget *add = nullptr;
            QTRY_VERIFY((add = shown(u"Add 1 song"_s)) && add->isEnabled());
            QTest::keyClick(add, Qt::Key_Space);
            QTRY_VERIFY(shown(u"Start Queue"_s) && shown(u"Start Queue"_s)->isEnabled());
            QWidget *start = shown(u"Start Queue"_s);
            findings += ScreenAudit::focusAfterAction(
                start, Qt::Key_Space, [queue] { return queue->isProcessing(); },
                {TestKit::findByAccessibleName<QWidget>(screen, u"Stop Queue"_s)});
            QWidget *stop = shown(u"Stop Queue"_s);
            QVERIFY(stop);
            findings += ScreenAudit::focusAfterAction(stop, Qt::Key_Space, [queue] { return !queue->isProcessing(); },
                                                      {start});
            for (const SongGenerationJob &job : queue->pendingJobs())
                queue->removeJob(job.id);
        } else if (action == u"add address"_s) {
            auto *field = qobject_cast<QLineEdit *>(shown(u"URL input"_s));
            QVERIFY(field);
            field->setText(u"file:///nothing-here"_s);
            auto *sources = qobject_cast<SourcesView *>(screen);
            findings += ScreenAudit::focusAfterAction(field, Qt::Key_Return,
                                                      [sources] { return sources->error().has_value(); });
            field->clear();
        } else if (action == u"open row"_s) {
            auto *list = qobject_cast<QAbstractItemView *>(shown(u"Songs"_s));
            QVERIFY(list);
            QTRY_VERIFY(list->model()->rowCount() > 0);
            findings += ScreenAudit::focusAfterAction(list, Qt::Key_Return,
                                                      [] { return !SongWindow::openWindows().isEmpty(); });
            SongWindow::closeAll(m_context);
        } else if (action == u"new session"_s) {
            QWidget *button = shown(u"New session"_s);
            QVERIFY(button);
            findings += ScreenAudit::focusAfterAction(button, Qt::Key_Space, [] { return true; },
                                                      {shown(u"Message input"_s)});
        } else if (action == u"reload"_s) {
            QWidget *reload = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((reload = shown(u"Reload"_s)) && reload->isEnabled(), 20000);
            auto *graph = qobject_cast<GraphView *>(screen);
            bool started = false;
            findings += ScreenAudit::focusAfterAction(reload, Qt::Key_Space, [graph, &started] {
                started = started || graph->isLoadingViz();
                return started && !graph->isLoadingViz();
            });
        } else if (action == u"save"_s) {
            auto *settings = qobject_cast<SettingsView *>(screen);
            QTRY_VERIFY_WITH_TIMEOUT(settings->isLoaded(), 10000);
            QSignalSpy saved(settings, &SettingsView::saveFinished);
            findings += ScreenAudit::focusAfterAction(settings->saveButton(), Qt::Key_Space,
                                                      [&saved] { return !saved.isEmpty(); });
        }
        QStringList faults;
        for (const ScreenAudit::Finding &finding : std::as_const(findings))
            faults.append(finding.toString());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    // The first-run steps, each as its window shows it.
    void onboarding()
    {
        // In a window of its own as the application shows it, named by the application's title.
        QMainWindow window;
        window.setWindowTitle(QGuiApplication::applicationDisplayName());
        auto *view = new OnboardingView(m_context, &window);
        window.setCentralWidget(view);
        window.resize(MainWindow::defaultSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int step = 0; step < OnboardingView::totalSteps; ++step) {
            LogWatch::instance().take();
            view->setCurrentStep(step);
            settle();
            const QString name = u"Onboarding step %1"_s.arg(step + 1);
            checkScreen(name, view, view->grab().toImage());
            auditScreen(name, view, firstFocusable(&window), false);
        }
    }

    // The sheets, each in the window it opens in, over the main window.
    void sheets_data()
    {
        QTest::addColumn<QString>("sheet");
        for (const QString &title : {u"New Song"_s, u"Paste Text"_s, u"Edit Source"_s, u"About"_s})
            QTest::newRow(qPrintable(title)) << title;
    }
    void sheets()
    {
        QFETCH(QString, sheet);
        LogWatch::instance().take();
        std::unique_ptr<QDialog> dialog;
        if (sheet == u"New Song"_s) {
            dialog = std::make_unique<NewSongSheet>(m_backend, nullptr, m_window);
        } else if (sheet == u"Paste Text"_s) {
            dialog = std::make_unique<PasteTextSheet>(SourceText::categories(), m_window);
        } else if (sheet == u"Edit Source"_s) {
            ContentSourceInfo source;
            source.id = u"s1"_s;
            source.sourceType = u"rss"_s;
            source.name = u"Harbour News"_s;
            source.url = u"https://example.org/feed.xml"_s;
            source.category = SourceText::categories().value(0);
            source.refreshInterval = 60;
            source.enabled = true;
            dialog = std::make_unique<EditSourceSheet>(m_backend, source, SourceText::categories(), m_window);
        } else {
            dialog = std::make_unique<AboutView>(m_context->updateChecker(), m_window);
        }
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        settle();
        checkScreen(sheet + u" sheet"_s, dialog.get(), dialog->grab().toImage());
        // From the top of the sheet, as it is read (it may open with the focus further down).
        auditScreen(sheet + u" sheet"_s, dialog.get(), firstFocusable(dialog.get()), false);
        dialog->close();
    }

    void songWindow()
    {
        LogWatch::instance().take();
        SongWindow *window = SongWindow::open(m_context, m_songId);
        QVERIFY(window);
        auto *view = window->findChild<SongWindowView *>();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 10000);
        QVERIFY2(view->songView(), "the song window shows no song");
        settle();
        checkScreen(u"Song window"_s, window, window->grab().toImage());
        auditScreen(u"Song window"_s, window, firstFocusable(window), false);
        window->close();
    }
};

int main(int argc, char *argv[])
{
    TestKit::isolateEnvironment();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    LyrantisApp::configureApplication();
    TestSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smoke.moc"
