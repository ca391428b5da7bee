// The settings screen against the stand-in backend of this repository: the data pipeline's
// two buttons with their progress and results, every setting saved and loaded back, an
// optional feature installed, and a damaged configuration file.

#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/records/BackendStatus.h"
#include "settings/CustomInstructionsGroup.h"
#include "settings/DataPipelineGroup.h"
#include "settings/GenerationSettingsGroup.h"
#include "settings/OptionalFeatureRow.h"
#include "settings/OptionalFeaturesGroup.h"
#include "settings/ProviderSettingsGroup.h"
#include "settings/SettingsView.h"
#include "settings/SliderRow.h"
#include "settings/StudioSettingsGroup.h"
#include "ui/ProgressRow.h"
#include "ui/testing/TestSeams.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>

using namespace Qt::StringLiterals;
using Row = ProviderTable::Row;

namespace {

// A button's text as drawn: "&&" shows as "&", a single "&" marks the next character as the
// mnemonic and is not drawn.
QString displayed(const QString &text)
{
    // Walks the text once and keeps every character except mnemonic marks. For example, "Analyze
    // && Build Graph" becomes "Analyze & Build Graph" and "&Save" becomes "Save". A lone "&" at
    // the very end has no character after it, so it is dropped.
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An "&" is copied only when another "&" follows it, and ++i then skips that second one.
        // So "&&&" gives "&": the first pair yields one "&", and the third has nothing after it.
        if (text[i] != u'&')
            shown.append(text[i]);
        else if (i + 1 < text.size() && text[i + 1] == u'&')
            shown.append(text[++i]);
    }
    return shown;
}

} // namespace

// Every test function here shares one FakeBackend, made in initTestCase and kept until
// cleanupTestCase. What one test does through it, such as the import in pipelineButtons or the
// settings saved in everySettingRoundTrips, is still there for the tests after it.
class TestSettingsStandIn : public QObject
{
    Q_OBJECT

private:
    // Owned by the fixture. It is created after m_seams and shut down before it is released, so
    // each view built on it lives only inside a single test function.
    std::unique_ptr<TestKit::FakeBackend> m_backend;
    std::unique_ptr<TestSeams> m_seams;

    // Returns null if loadFinished does not come within 20 s, or if the load ended without
    // isLoaded(). The caller's QVERIFY(view) then fails instead of working with a screen that
    // holds no configuration. The spy is attached before show(), which starts the load, so a
    // loadFinished sent during show() is still counted.
    std::unique_ptr<SettingsView> loadedView()
    {
        auto view = std::make_unique<SettingsView>(m_backend.get(), nullptr, m_seams->seams());
        QSignalSpy loaded(view.get(), &SettingsView::loadFinished);
        view->show();
        if (!QTest::qWaitFor([&] { return loaded.count() > 0; }, 20000) || !view->isLoaded())
            return {};
        return view;
    }

    // selectAll() comes before the key clicks, so the typed text replaces what the field holds
    // instead of being appended to it. The helper of the same name in tst_settingsview.cpp leaves
    // out that step and appends.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    // The environment is set before the backend is started so that it sees the values. The two
    // waits make sure that every test starts with a connected backend and with no automatic import
    // running, which pipelineButtons relies on when it expects Ingest to be enabled.
    void initTestCase()
    {
        TESTKIT_REQUIRE_STAND_IN();
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
        qputenv("LYRANTIS_TEST_FAST", "1");
        m_seams = std::make_unique<TestSeams>();
        m_backend = std::make_unique<TestKit::FakeBackend>(TestKit::FakeBackend::Mode::passThrough);
        m_backend->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->isConnected(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->isAutoIngesting(), 20000);
    }

    // m_backend is still null when initTestCase stopped before creating it, hence the check before
    // shutdown().
    void cleanupTestCase()
    {
        if (m_backend)
            m_backend->shutdown();
        m_backend.reset();
    }

    void pipelineButtons()
    {
        auto view = loadedView();
        QVERIFY(view);
        DataPipelineGroup *pipeline = view->pipelineGroup();
        // The buttons are found by accessible name and must be the very objects the group exposes,
        // which ties each name to its button.
        QPushButton *ingest = TestKit::findByAccessibleName<QPushButton>(view.get(), u"Ingest Messages"_s);
        QPushButton *analyze = TestKit::findByAccessibleName<QPushButton>(view.get(), u"Analyze and Build Graph"_s);
        QCOMPARE(ingest, pipeline->ingestButton());
        QCOMPARE(analyze, pipeline->analyzeButton());
        QVERIFY(ingest->isEnabled());
        // displayed() removes the mnemonic marks, so each text is compared as it is drawn. The
        // Analyze button's raw text must therefore hold "&&" for the drawn "&" to appear.
        QCOMPARE(displayed(ingest->text()), u"Ingest Messages"_s);
        QCOMPARE(displayed(analyze->text()), u"Analyze & Build Graph"_s);
        // The "&" is shown, not taken as a shortcut.
        QVERIFY(QKeySequence::mnemonic(analyze->text()).isEmpty());

        // The import: the button is off while it runs, the backend's progress shows.
        bool sawProgress = false;
        // The view is the context object, so this connection ends when the view is destroyed.
        // sawProgress becomes true only when a progress message arrives while the ingest progress
        // row is visible, so it proves that the row was shown during the import, not merely that
        // messages came.
        connect(m_backend.get(), &BackendViewModel::progressMessageChanged, view.get(), [&] {
            if (pipeline->findChild<ProgressRow *>(u"ingestProgress"_s)->isVisibleTo(view.get()))
                sawProgress = true;
        });
        // The click sets isIngesting() and disables the button at once, before any answer from the
        // backend, so both are checked right after it, with no waiting.
        QTest::mouseClick(ingest, Qt::LeftButton);
        QVERIFY(pipeline->isIngesting());
        QVERIFY(!ingest->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!pipeline->isIngesting(), 60000);
        QVERIFY(sawProgress);
        QVERIFY(!view->error());
        QVERIFY(pipeline->ingestResult());
        // The label reads the result's chunk count followed by " new chunks": for example, 12
        // created chunks read "12 new chunks".
        QCOMPARE(pipeline->findChild<QLabel *>(u"ingestResult"_s)->text(),
                 QString::number(pipeline->ingestResult()->chunksCreated) + u" new chunks"_s);
        QVERIFY(!pipeline->findChild<ProgressRow *>(u"ingestProgress"_s)->isVisibleTo(view.get()));
        // The total must match the backend's status after the import, so the status has already
        // been refreshed by the time isIngesting() turns false.
        QCOMPARE(pipeline->findChild<QLabel *>(u"chunkTotal"_s)->text(),
                 QString::number(m_backend->status()->chunkCount));

        // The analysis, with data present.
        QVERIFY(analyze->isEnabled());
        // Analyze is enabled only once data is present, which the import above provided.
        QTest::mouseClick(analyze, Qt::LeftButton);
        QVERIFY(!analyze->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!pipeline->isAnalyzing(), 60000);
        QVERIFY(!view->error());
        QVERIFY(pipeline->analyzeResult());
        // With 40 chunks analysed, the label reads "40 analyzed". The graph total joins the status
        // counts: 5 nodes and 7 edges give "5 nodes, 7 edges".
        QCOMPARE(pipeline->findChild<QLabel *>(u"analyzeResult"_s)->text(),
                 QString::number(pipeline->analyzeResult()->chunksAnalyzed) + u" analyzed"_s);
        QCOMPARE(pipeline->findChild<QLabel *>(u"graphTotal"_s)->text(),
                 QString::number(m_backend->status()->graphNodeCount) + u" nodes, "_s
                     + QString::number(m_backend->status()->graphEdgeCount) + u" edges"_s);
        // The import's result stays.
        QVERIFY(pipeline->ingestResult());
    }

    void everySettingRoundTrips()
    {
        auto view = loadedView();
        QVERIFY(view);
        // Choosing the custom provider first shows its rows. Only then are the custom URL, model
        // and key typed into them.
        QTest::mouseClick(view->providerGroup()->segment(u"custom"_s), Qt::LeftButton);
        type(view->providerGroup()->field(Row::customUrl), u"https://api.example.org/v1/chat/completions"_s);
        type(view->providerGroup()->field(Row::customModel), u"model-x"_s);
        type(view->providerGroup()->field(Row::customKey), u"custom-secret-key"_s);
        type(view->providerGroup()->field(Row::mlxModel), u"mlx/other"_s);
        type(view->generationGroup()->modelField(), u"writer-model"_s);
        // Each slider position is the range minimum plus position times step. Temperature: 0.1 + 3
        // × 0.05 = 0.25. Max tokens: 1000 + 14 × 500 = 8000. LoRA scale (below): 0 + 10 × 0.05 =
        // 0.5.
        view->generationGroup()->temperature()->slider()->setValue(3); // 0.25
        view->generationGroup()->maxTokens()->slider()->setValue(14); // 8000
        view->instructionsGroup()->editor()->setPlainText(u"Write in \"quotes\"\nand lines."_s);
        type(view->studioGroup()->bridgeField(), u"http://localhost:8080/api/bridge/import"_s);
        type(view->studioGroup()->loraPathField(), u"/models/lora"_s);
        view->studioGroup()->loraScale()->slider()->setValue(10); // 0.5
        type(TestKit::findByAccessibleName<QLineEdit>(view.get(), u"ACE-Step URL"_s), u"https://gpu.example:8091"_s);
        type(TestKit::findByAccessibleName<QLineEdit>(view.get(), u"Artwork URL"_s), u"http://localhost:9000"_s);
        type(TestKit::findByAccessibleName<QLineEdit>(view.get(), u"Whisper Auth"_s), u"Bearer whisper"_s);
        // The form is read after every edit and before the save, so it is the reference the
        // reloaded screen must match.
        const SettingsForm typed = view->form();

        QSignalSpy saved(view.get(), &SettingsView::saveFinished);
        QTest::mouseClick(view->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(saved.count() > 0, 20000);
        QVERIFY2(!view->error(), qPrintable(view->error().value_or(QString())));
        QVERIFY(view->isSaved());
        // The backend's status shows the new provider once the save has gone through. QTRY is used
        // because the status refresh may arrive after saveFinished.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->status()->provider, u"custom"_s, 10000);

        // A new screen reads back everything but the secrets.
        view.reset();
        auto again = loadedView();
        QVERIFY(again);
        // The two secrets typed here are cleared in the expected form, because a loaded screen
        // leaves secret fields empty.
        SettingsForm expected = typed;
        expected.customKey.clear();
        expected.gpuWhisperAuth.clear();
        QCOMPARE(again->form(), expected);
        QCOMPARE(again->generationGroup()->temperature()->valueLabel()->text(), u"0.25"_s);
        QCOMPARE(again->providerGroup()->field(Row::customKey)->text(), QString());
    }

    // Takes the first row whose Install button is visible, which is a feature not yet installed.
    // The test fails if every feature is already installed.
    void installAFeature()
    {
        auto view = loadedView();
        QVERIFY(view);
        OptionalFeaturesGroup *group = view->featuresGroup();
        QTRY_VERIFY_WITH_TIMEOUT(!group->rows().isEmpty(), 20000);
        OptionalFeatureRow *row = nullptr;
        for (OptionalFeatureRow *candidate : group->rows()) {
            if (!row && candidate->installButton()->isVisibleTo(view.get()))
                row = candidate;
        }
        QVERIFY(row);
        const QString id = row->feature().id;
        // The queued "Install" answers the confirmation that the click raises.
        m_seams->messageBoxes().nextAnswers = {u"Install"_s};
        QTest::mouseClick(row->installButton(), Qt::LeftButton);
        QVERIFY(m_backend->installingExtra());
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->installingExtra(), 30000);
        QVERIFY(!group->installError());
        // The rows are read again after the install and matched by id. Success needs one row with
        // the same id that now reports installed.
        bool installed = false;
        for (OptionalFeatureRow *after : group->rows())
            installed |= after->feature().id == id && after->feature().installed;
        QVERIFY(installed);
        QVERIFY(!TestKit::findShownByAccessibleName<QPushButton>(view.get(), u"Install "_s + row->feature().name));
    }

    // A damaged configuration file: the screen says so with the backend's words and checks
    // the features anyway; Save stays off. Repaired, the next showing loads.
    void damagedConfiguration()
    {
        // Any .kept file left from an earlier run is removed first, because QFile::rename does not
        // overwrite an existing file and the backup would then fail.
        const QString file = m_backend->resolvedDataDirectory() + u"/config.json"_s;
        QFile::remove(file + u".kept"_s);
        const bool existed = QFile::exists(file);
        if (existed)
            QVERIFY(QFile::rename(file, file + u".kept"_s));
        // The guard puts the original file back, or leaves none if there was none, even when a
        // QVERIFY ends the test early.
        const auto restore = qScopeGuard([&] {
            QFile::remove(file);
            if (existed)
                QFile::rename(file + u".kept"_s, file);
        });
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The file is written as unfinished JSON, so reading the configuration fails.
        damaged.write("{\"provider\": ");
        damaged.close();

        // The view is built by hand here, because loadedView() returns null for a load that fails.
        auto view = std::make_unique<SettingsView>(m_backend.get(), nullptr, m_seams->seams());
        QSignalSpy loaded(view.get(), &SettingsView::loadFinished);
        view->show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
        QVERIFY(!view->isLoaded());
        QVERIFY(view->error());
        const QString shown = view->findChild<QLabel *>(u"settingsError"_s)->text();
        QVERIFY2(shown.startsWith(u"Could not load the configuration: "_s) && shown.contains(u"Data file is damaged"_s)
                     && shown.contains(u"Restore or delete"_s),
                 qPrintable(shown));
        QVERIFY(!view->saveButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!view->featuresGroup()->rows().isEmpty(), 20000);

        // Repaired: shown again, it loads.
        QVERIFY(QFile::remove(file));
        // Hiding and showing again starts a new load, because the last one failed. The same spy is
        // used, so a count above 1 means the second load has ended.
        view->hide();
        view->show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 1, 20000);
        QVERIFY(view->isLoaded());
        QVERIFY(!view->error());
        QVERIFY(view->saveButton()->isEnabled());
    }
};

TESTKIT_GUI_MAIN(TestSettingsStandIn)
#include "tst_settingsstandin.moc"
