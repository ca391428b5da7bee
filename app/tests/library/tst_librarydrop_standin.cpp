// A thousand song files dropped on the Library screen, imported by the stand-in backend: every
// file arrives, a few at a time, with one reload of the list and the selection left alone.

#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TestEnvironment.h"

#include "bridge/AppLog.h"
#include "bridge/ContactResolver.h"
#include "library/LibraryView.h"
#include "library/core/LibraryModel.h"
#include "ui/testing/TestSeams.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QMutex>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestLibraryDropStandIn : public QObject
{
    Q_OBJECT

private:
    // Holds the 1,001 song files for the whole test case; they go when the test object does.
    QTemporaryDir m_files;
    std::unique_ptr<TestSeams> m_seams;
    std::unique_ptr<TestKit::FakeBackend> m_backend;
    std::unique_ptr<LibraryView> m_view;
    // Guards m_errors, which the log sink appends to and the test reads at the end.
    QMutex m_logLock;
    // Error lines logged during the run, except the backend's own standard error relayed as
    // errors.
    QStringList m_errors;

    // The enter event goes first, as in a real drag, so the panel can accept the drag before the
    // drop arrives on the same mime data.
    void drop(const QList<QUrl> &urls)
    {
        QWidget *panel = m_view->listPanel();
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &dropped);
        QVERIFY(dropped.isAccepted());
    }

    // Returns an empty URL when the file cannot be created, which the drop then carries as an
    // unusable entry.
    QUrl songFile(const QString &name, const QString &lyrics)
    {
        QFile file(m_files.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return QUrl();
        file.write(lyrics.toUtf8());
        return QUrl::fromLocalFile(file.fileName());
    }

    // The number of requests of that method the fake has recorded since the case started.
    qsizetype sent(const QString &method) const { return m_backend->methods().count(method); }

private Q_SLOTS:
    void initTestCase()
    {
        TESTKIT_REQUIRE_STAND_IN();
        QVERIFY(m_files.isValid());
        TestKit::resetSettings();
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
        qputenv("LYRANTIS_TEST_FAST", "1");
        // Keeps only lines starting with [ERROR], so the test can assert that no error was logged
        // during the whole import.
        AppLog::setSink([this](const QByteArray &bytes) {
            QMutexLocker lock(&m_logLock);
            for (const QString &line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts))
                if (line.startsWith(u"[ERROR]"_s) && !line.startsWith(u"[ERROR] [Backend stderr]"_s))
                    m_errors.append(line);
        });
        m_seams = std::make_unique<TestSeams>();
        // The fake records every method sent, which is what sent counts.
        m_backend = std::make_unique<TestKit::FakeBackend>(TestKit::FakeBackend::Mode::passThrough);
        m_backend->start();
        m_view = std::make_unique<LibraryView>(m_backend.get(), nullptr, LibraryView::OpenSongWindow(), nullptr,
                                               m_seams->seams());
        m_view->resize(1000, 700);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Waits for the first load to end, so that later list_songs counts start from a settled
        // figure.
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->model()->isLoading(), 30000);
    }

    void cleanupTestCase()
    {
        // The view is released before the backend it was given. The sink is reset last, so no log
        // line reaches the lambda after teardown.
        m_view.reset();
        if (m_backend)
            m_backend->shutdown();
        m_backend.reset();
        AppLog::setSink({});
    }

    void thousandFiles()
    {
        // One file first: imported as from the menu, it becomes the selection.
        drop({songFile(u"first.txt"_s, u"[VERSE]\nthe first one\n"_s)});
        // The library starts empty here: after the first drop, one row is the first file.
        QTRY_COMPARE_WITH_TIMEOUT(m_view->model()->filteredCount(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->model()->selectedSong().has_value(), 30000);
        const QString first = *m_view->model()->selectedSongId();

        QList<QUrl> urls;
        for (int i = 0; i < 1000; ++i)
            urls.append(songFile(u"song%1.txt"_s.arg(i), u"[VERSE]\nline %1 of the night\nand the next\n"_s.arg(i)));
        // The list_songs count before the big drop, so exactly one reload can be checked for it.
        const qsizetype reloads = sent(u"list_songs"_s);
        drop(urls);
        QToolButton *add = m_view->findChild<QToolButton *>(u"addMenuButton"_s);
        // The add button is off while an import runs. Seeing it off first makes the next wait
        // cover this import's end, not the state before it began.
        QTRY_VERIFY(!add->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(add->isEnabled(), 240000);
        // Read as the import ends: the message clears itself after a while, which a slow
        // machine can reach before the 1,001 rows are back.
        QCOMPARE(m_view->findChild<QLabel *>(u"importMessage"_s)->text(), u"Imported!"_s);

        // One request per file: the first file plus the thousand.
        QCOMPARE(sent(u"import_song_file"_s), 1001);
        QCOMPARE(sent(u"list_songs"_s), reloads + 1);
        QTRY_COMPARE(m_view->model()->filteredCount(), 1001);
        // The big drop keeps the selection made by the first file, and no further get_song is
        // fetched for it.
        QCOMPARE(m_view->model()->selectedSongId(), first);
        QCOMPARE(sent(u"get_song"_s), 1);
        QMutexLocker lock(&m_logLock);
        QCOMPARE(m_errors, QStringList());
    }
};

TESTKIT_GUI_MAIN(TestLibraryDropStandIn)
#include "tst_librarydrop_standin.moc"
