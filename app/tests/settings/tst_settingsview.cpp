// The settings screen against the scripted backend: the load that must succeed before Save
// is offered, the save's parameters and outcome, errors brought into view, secrets, sliders
// as a screen reader gets them, provider segments, the plain-http warnings, optional
// features, the snippet, the links and the folder panel.

#include "support/FailureProbe.h"
#include "support/FakeBackend.h"
#include "support/StderrCapture.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/AppLog.h"
#include "settings/AboutSettingsGroup.h"
#include "settings/DataPipelineGroup.h"
#include "settings/GenerationSettingsGroup.h"
#include "settings/McpServerGroup.h"
#include "settings/OptionalFeatureRow.h"
#include "settings/OptionalFeaturesGroup.h"
#include "settings/ProviderSettingsGroup.h"
#include "settings/SettingsView.h"
#include "settings/SliderRow.h"
#include "settings/StudioSettingsGroup.h"
#include "settings/core/CleartextAuthorization.h"
#include "settings/core/McpSnippet.h"
#include "shell/core/AppLinks.h"
#include "shell/update/UpdateSettingsView.h"
#include "ui/Color.h"
#include "ui/FormRow.h"
#include "ui/InfoBanner.h"
#include "ui/testing/TestSeams.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;
using Row = ProviderTable::Row;

namespace {

// A configuration as the backend reports it, with its masked keys. "/" is written "\/"
// where two would meet: moc reads "//" as a comment even inside a raw string.
JSONValue config(const QString &provider = u"ollama"_s, qint64 maxTokens = 4096, double temperature = 0.7)
{
    // Fills %1 with the provider, %2 with max_tokens and %3 with the temperature. QString::arg
    // gives 0.7 as "0.7" and 2.0 as "2", both valid JSON numbers, and the largest qint64 as its
    // full 19 digits. The key and auth entries hold masked values, as a backend reports them.
    return TestKit::json(uR"({"provider": "%1", "openrouter_api_key": "********abcd",
        "openrouter_model": "or/model", "mlx_model": "mlx/model", "lyrantis_model": "",
        "max_tokens": %2, "temperature": %3, "ollama_url": "http:\/\/box:11434/v1/chat/completions",
        "ollama_model": "llama", "lmstudio_url": "", "lmstudio_model": "", "custom_api_url": "",
        "custom_api_key": "********wxyz", "custom_api_model": "", "gpu_acestep_auth": "********1111"})"_s.arg(provider)
                             .arg(maxTokens)
                             .arg(temperature)
                             .toUtf8());
}

// Two features. Only the first one's installed flag varies, so that a later check after an install
// can report it installed.
JSONValue features(bool firstInstalled = false)
{
    return TestKit::json(uR"({"alignment_feature": {"name": "Lyrics Alignment", "description": "Word timing",
        "pip_extra": "alignment", "installed": %1},
        "audio_feature": {"name": "Audio Analysis", "description": "Tempo and key", "pip_extra": "audio",
        "installed": false}})"_s.arg(firstInstalled ? u"true"_s : u"false"_s)
                             .toUtf8());
}

// Turns the echo mode into a word, so that a failing QCOMPARE prints something readable. Any mode
// other than Password reads "normal".
QString echoOf(QLineEdit *edit)
{
    return edit->echoMode() == QLineEdit::Password ? u"password"_s : u"normal"_s;
}

// Contrast ratio of two colours as the web's accessibility guidelines define it.
double contrast(const QColor &a, const QColor &b)
{
    // Each channel is made linear (divided by 12.92 at or below 0.04045, otherwise a power curve),
    // then weighted into a luminance. The ratio is (L1 + 0.05) / (L2 + 0.05): white on black gives
    // 1.05 / 0.05 = 21, and equal colours give 1. Taking the max over the min makes the argument
    // order irrelevant.
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double x = luminance(a) + 0.05, y = luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

// The colour the button is drawn with beside its text, half-way down.
QColor drawnFill(QPushButton *button)
{
    // Samples at a twelfth of the width, half-way down, to the left of the centred text. A 120×30
    // button is sampled at (10, 15).
    const QImage image = button->grab().toImage();
    return image.pixelColor(image.width() / 12, image.height() / 2);
}

// The best contrast between the drawn fill and a pixel of the drawn text.
double drawnTextContrast(QPushButton *button)
{
    // Scans the middle half of the button in both directions. best starts at 1, the lowest ratio
    // possible, so an area with no text returns 1.
    const QImage image = button->grab().toImage();
    const QColor fill = drawnFill(button);
    double best = 1;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), fill));
    }
    return best;
}

// Colours count as near when each channel differs by less than 40. This allows for shading the
// style adds to the fill.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

// Wholly inside the scroll area's viewport.
bool inView(QWidget *widget)
{
    // Uses the first QScrollArea in the widget's window. A hidden widget, or a window without a
    // scroll area, counts as out of view. The whole rectangle must fit in the viewport, so a
    // widget that is partly clipped counts as out.
    auto *scroll = widget->window()->findChild<QScrollArea *>();
    if (!scroll || !widget->isVisible())
        return false;
    const QRect rect(widget->mapTo(scroll->viewport(), QPoint()), widget->size());
    return scroll->viewport()->rect().contains(rect);
}

QAccessibleValueInterface *valueOf(QWidget *widget)
{
    // Null when the widget has no accessible interface, or when that interface offers no value
    // interface.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->valueInterface() : nullptr;
}

} // namespace

// Each test function gets a fresh backend and seams from init(), and a view only when it builds
// one, so it can script the backend first. The backend is scripted through results, failures, held
// and serverMessage. Its calls list records each request, and the tests read it back.
class TestSettingsView : public QObject
{
    Q_OBJECT

private:
    // The three pointers are owned by the fixture and deleted in cleanup(). The view goes first,
    // because it was built with pointers to the other two.
    TestKit::FakeBackend *m_backend = nullptr;
    TestSeams *m_seams = nullptr;
    SettingsView *m_view = nullptr;

    // Clears any scripted status failure and scripts a connected status. It then runs
    // fetchStatus() to the end, so isConnected() follows that status. Tests call it in the middle
    // to turn Save and the pipeline buttons back on.
    void connectBackend()
    {
        m_backend->failures.remove(u"status"_s);
        m_backend->results.insert(u"status"_s, TestKit::statusJson(true, u"ollama"_s, 12345));
        QVERIFY(TestKit::run(m_backend->fetchStatus()));
        QVERIFY(m_backend->isConnected());
    }

    // A status timeout leaves the backend disconnected. The fetch itself still completes, so only
    // the connection state changes.
    void disconnectBackend()
    {
        m_backend->failures.insert(u"status"_s, RPCClientError::Case::timeout);
        QVERIFY(TestKit::run(m_backend->fetchStatus()));
        QVERIFY(!m_backend->isConnected());
    }

    // Shows the screen and waits for its load to end.
    void showAndLoad()
    {
        QSignalSpy loaded(m_view, &SettingsView::loadFinished);
        m_view->show();
        // A scripted answer can end the load before show() returns.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 5000);
    }

    // Scripts a configuration, the features and a save answer, so that both the load and any later
    // save succeed. The provider loaded is ollama.
    void makeLoadedView()
    {
        connectBackend();
        m_backend->results.insert(u"get_config"_s, config());
        m_backend->results.insert(u"check_optional_deps"_s, features());
        m_backend->results.insert(u"set_config"_s, config());
        m_view = new SettingsView(m_backend, nullptr, m_seams->seams());
        showAndLoad();
        QVERIFY(m_view->isLoaded());
    }

    // Presses Save and returns the parameters it sent.
    JSONValue save()
    {
        // Returns an empty value if saveFinished does not come within 5 s, or if no set_config
        // call was recorded. Searching the calls from the end returns the latest save's
        // parameters, so earlier saves in the same test do not count.
        QSignalSpy saved(m_view, &SettingsView::saveFinished);
        QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return saved.count() > 0; }, 5000))
            return {};
        for (qsizetype i = m_backend->calls.size() - 1; i >= 0; --i) {
            if (m_backend->calls[i].method == u"set_config")
                return m_backend->calls[i].params.value_or(JSONValue());
        }
        return {};
    }

    int callsOf(const QString &method) const { return int(m_backend->methods().count(method)); }

    QLineEdit *providerField(Row row) const { return m_view->providerGroup()->field(row); }

    // Unlike a replace, this appends to the field's text: "llama" plus "-edited" gives
    // "llama-edited", and "or/model" plus "-x" gives "or/model-x".
    void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    // Settings are reset so that nothing stored by one test shows up in the next.
    void init()
    {
        TestKit::resetSettings();
        m_backend = new TestKit::FakeBackend;
        m_seams = new TestSeams;
    }

    void cleanup()
    {
        delete m_view;
        m_view = nullptr;
        delete m_backend;
        m_backend = nullptr;
        delete m_seams;
        m_seams = nullptr;
    }

    // A failed load says so with the backend's text, in view; the features are checked
    // anyway; Save stays off (and looks it) until a load succeeds, which a later showing tries.
    void failedLoadIsShownAndRetried()
    {
        connectBackend();
        m_backend->failures.insert(u"get_config"_s, RPCClientError::Case::serverError);
        m_backend->serverMessage = u"Data file is damaged"_s;
        // Eight features make the page longer than the 900×600 window. check_optional_deps is
        // held, so the features arrive only after the error has been shown.
        JSONValue many = JSONValue::object();
        for (int i = 0; i < 8; ++i)
            many.insert(u"feature_"_s + QString::number(i),
                        JSONValue::object({{u"name"_s, u"Feature %1"_s.arg(i)},
                                           {u"description"_s, u"Does %1"_s.arg(i)},
                                           {u"pip_extra"_s, u"extra%1"_s.arg(i)},
                                           {u"installed"_s, false}}));
        m_backend->results.insert(u"check_optional_deps"_s, many);
        m_backend->held.insert(u"check_optional_deps"_s);
        m_view = new SettingsView(m_backend, nullptr, m_seams->seams());
        m_view->resize(900, 600);
        // The capture starts before show(), so anything logged during the load is caught.
        StderrCapture capture;
        QSignalSpy loaded(m_view, &SettingsView::loadFinished);
        m_view->show();

        const QString failure = u"Could not load the configuration: Server error (-32000): Data file is damaged"_s;
        QTRY_COMPARE(m_view->error(), std::optional<QString>(failure));
        auto *line = m_view->findChild<QLabel *>(u"settingsError"_s);
        QCOMPARE(line->text(), failure);
        QTRY_VERIFY(inView(line));
        // The features arrive after it and make the page longer: the line stays in view.
        m_backend->held.remove(u"check_optional_deps"_s);
        QTRY_VERIFY(loaded.count() > 0);
        QVERIFY(!m_view->isLoaded());
        // The form keeps its defaults, so nothing from the failed load reached it.
        QCOMPARE(m_view->form(), SettingsForm());
        QTRY_COMPARE(m_view->featuresGroup()->rows().size(), 8);
        QTRY_VERIFY(inView(line)); // once the longer page is laid out
        // Nothing logged (the snippet group's search for the backend project has its own line).
        QStringList logged = capture.lines();
        // The only stderr line allowed is the one from the snippet group's search for the project
        // root.
        logged.removeAll(
            u"[ERROR] Could not locate Zarvella's Lyrantis project root. Set LYRANTIS_AGENT_ROOT env var."_s);
        QCOMPARE(logged, QStringList());
        // The features are read all the same.
        QCOMPARE(callsOf(u"check_optional_deps"_s), 1);
        // No way to send the defaults: the button is off, looks off, and so is its shortcut.
        QVERIFY(!m_view->saveButton()->isEnabled());
        QVERIFY(!near(drawnFill(m_view->saveButton()), Color::brandAccent()));
        // With Save disabled, Ctrl+S must not send set_config. The 50 ms wait lets any queued call
        // show up in the count.
        QTest::keyClick(m_view, Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(50);
        QCOMPARE(callsOf(u"set_config"_s), 0);

        // Repaired and shown again: loaded, and the failure goes.
        m_view->hide();
        m_backend->failures.remove(u"get_config"_s);
        m_backend->results.insert(u"get_config"_s, config(u"ollama"_s));
        showAndLoad();
        QVERIFY(m_view->isLoaded());
        QVERIFY(!m_view->error());
        QVERIFY(!line->isVisibleTo(m_view));
        QVERIFY(m_view->saveButton()->isEnabled());
        QTRY_VERIFY(near(drawnFill(m_view->saveButton()), Color::brandAccent()));
        QCOMPARE(m_view->form().selectedProvider, u"ollama"_s);
        QCOMPARE(providerField(Row::ollamaModel)->text(), u"llama"_s);
        QCOMPARE(callsOf(u"get_config"_s), 2);

        // Later showings keep the user's edits and load nothing.
        type(providerField(Row::ollamaModel), u"-edited"_s);
        m_view->hide();
        m_view->show();
        QTest::qWait(50);
        QCOMPARE(callsOf(u"get_config"_s), 2);
        QCOMPARE(providerField(Row::ollamaModel)->text(), u"llama-edited"_s);

        // Save follows the connection.
        disconnectBackend();
        QVERIFY(!m_view->saveButton()->isEnabled());
        connectBackend();
        QVERIFY(m_view->saveButton()->isEnabled());
    }

    // The backend is never connected before show(), so the first load fails with the not-running
    // message and Save stays off.
    void loadWaitsForTheBackendWhileShowing()
    {
        m_backend->failures.insert(u"get_config"_s, RPCClientError::Case::processNotRunning);
        m_view = new SettingsView(m_backend, nullptr, m_seams->seams());
        showAndLoad();
        QVERIFY(!m_view->isLoaded());
        QCOMPARE(m_view->error(),
                 std::optional<QString>(u"Could not load the configuration: Python backend is not running."_s));
        // The backend comes up while the screen is showing.
        m_backend->failures.remove(u"get_config"_s);
        m_backend->results.insert(u"get_config"_s, config());
        // The spy is attached before connectBackend(), because connecting while the screen shows
        // starts the load, which can end inside that call.
        QSignalSpy loaded(m_view, &SettingsView::loadFinished);
        connectBackend();
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 5000);
        QVERIFY(m_view->isLoaded());
        QVERIFY(!m_view->error());
        QVERIFY(m_view->saveButton()->isEnabled());
    }

    // Save is drawn white on the brand accent, readable; disabled it is drawn plain, still
    // readable.
    void saveLooksLikeItsState()
    {
        // The enabled fill must match the brand accent exactly. Both states must reach a text
        // contrast of at least 4.5, so the disabled look changes the fill and not how readable the
        // text is.
        makeLoadedView();
        QPushButton *save = m_view->saveButton();
        QVERIFY(save->isEnabled());
        QCOMPARE(drawnFill(save), Color::brandAccent());
        const double onAccent = drawnTextContrast(save);
        QVERIFY2(onAccent >= 4.5, qPrintable(QString::number(onAccent)));

        disconnectBackend();
        QVERIFY(!save->isEnabled());
        QVERIFY(!near(drawnFill(save), Color::brandAccent()));
        const double off = drawnTextContrast(save);
        QVERIFY2(off >= 4.5, qPrintable(QString::number(off)));
    }

    // An error that appears below the fold (after a save or a pipeline step started from
    // mid-page) is scrolled into view.
    void errorsAreBroughtIntoView_data()
    {
        // message holds the object name of the label that must carry the error for that row's
        // action.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message"); // the label that says it
        QTest::newRow("save") << u"set_config"_s << u"Save Settings"_s << u"saveSettingsError"_s;
        QTest::newRow("ingest") << u"ingest"_s << u"Ingest Messages"_s << u"settingsError"_s;
    }

    void errorsAreBroughtIntoView()
    {
        QFETCH(QString, method);
        QFETCH(QString, button);
        QFETCH(QString, message);
        makeLoadedView();
        m_view->resize(900, 600);
        // The pressed button is scrolled into view first, and its error label starts hidden.
        // Bringing the label into view is then the view's own work.
        auto *scroll = m_view->findChild<QScrollArea *>();
        auto *press = TestKit::findByAccessibleName<QPushButton>(m_view, button);
        QVERIFY(press);
        scroll->ensureWidgetVisible(press);
        QTRY_VERIFY(inView(press));
        auto *line = m_view->findChild<QLabel *>(message);
        QVERIFY(!line->isVisible());

        // Both methods time out, so both rows expect the same message.
        m_backend->failures.insert(method, RPCClientError::Case::timeout);
        QTest::mouseClick(press, Qt::LeftButton);
        QTRY_COMPARE(m_view->error(), std::optional<QString>(u"Backend request timed out."_s));
        QTRY_VERIFY(inView(line));
    }

    // A step started with the keyboard keeps the focus and the page where they are: Space on
    // the step's button does not hand the focus to the next control nor scroll the page; the
    // focus is back on the button when the step ends. Its failure is announced and held in view
    // only until the user moves the focus: then the page growing no longer pulls it back.
    void keyboardStepKeepsItsPlaceAndTheHoldEndsWithTheUser()
    {
        TestKit::FailureProbe probe;
        makeLoadedView();
        m_view->resize(900, 600);
        // The window must be active for keyboard focus to exist and for focusWidget() to return
        // it.
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view));
        auto *scroll = m_view->findChild<QScrollArea *>();
        auto *ingest = TestKit::findByAccessibleName<QPushButton>(m_view, u"Ingest Messages"_s);
        ingest->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(ingest->hasFocus());
        scroll->ensureWidgetVisible(ingest);
        QTRY_VERIFY(inView(ingest));
        // The scroll position is recorded so it can be compared after the step starts.
        const int position = scroll->verticalScrollBar()->value();

        m_backend->failures.insert(u"ingest"_s, RPCClientError::Case::timeout);
        // Holding ingest keeps the step running, so the focus and the scroll can be checked while
        // the button is disabled.
        m_backend->held.insert(u"ingest"_s);
        QTest::keyClick(ingest, Qt::Key_Space);
        QTRY_VERIFY(!ingest->isEnabled());
        QTest::qWait(50);
        // While the button is disabled the focus must rest on something that is neither a button
        // nor a line edit. The failure message prints its class and accessible name.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY2(!qobject_cast<QAbstractButton *>(focus) && !qobject_cast<QLineEdit *>(focus),
                 qPrintable(QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->accessibleName()));
        QCOMPARE(scroll->verticalScrollBar()->value(), position);
        const qsizetype calls = m_backend->calls.size();
        // Space on that focus holder must add no backend call.
        QTest::keyClick(focus, Qt::Key_Space); // starts nothing
        QTest::qWait(20);
        QCOMPARE(m_backend->calls.size(), calls);

        // Clearing held releases the scripted timeout, which ends the step.
        m_backend->held.clear();
        QTRY_COMPARE(m_view->error(), std::optional<QString>(u"Backend request timed out."_s));
        QTRY_VERIFY(ingest->hasFocus());
        auto *line = m_view->findChild<QLabel *>(u"settingsError"_s);
        QTRY_VERIFY(inView(line));
        QVERIFY(probe.alerted(line));

        // The user moves on with Tab; the page then changes height: the view stays where the
        // user took it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::qWait(20);
        scroll->verticalScrollBar()->setValue(0);
        const int taken = scroll->verticalScrollBar()->value();
        m_view->resize(900, 560);
        QTest::qWait(50);
        m_view->resize(880, 600);
        QTest::qWait(50);
        QCOMPARE(scroll->verticalScrollBar()->value(), taken);
    }

    // Saved with Ctrl+S while the save row is scrolled away: "Saved" is brought into view.
    void savedIsShownWhereTheUserLooks()
    {
        makeLoadedView();
        m_view->resize(900, 500);
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view));
        auto *scroll = m_view->findChild<QScrollArea *>();
        // Scrolling to the maximum moves the page away from the save row before Ctrl+S.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        auto *mark = m_view->findChild<QWidget *>(u"savedMark"_s);
        QSignalSpy saved(m_view, &SettingsView::saveFinished);
        QTest::keyClick(m_view, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(saved.count(), 1);
        QTRY_VERIFY(inView(mark));
    }

    void saveSendsTheWholeForm()
    {
        makeLoadedView();
        QTest::mouseClick(m_view->providerGroup()->segment(u"openrouter"_s), Qt::LeftButton);
        // After the provider switch, the appended "-x" makes the model "or/model-x".
        // lyrantis_model loaded empty, so "writer" is its whole value.
        type(providerField(Row::openrouterModel), u"-x"_s);
        m_view->generationGroup()->modelField()->setFocus();
        QTest::keyClicks(m_view->generationGroup()->modelField(), u"writer"_s);

        const JSONValue params = save();
        QVERIFY(params.isObject());
        QCOMPARE(params.member(u"provider"_s)->stringValue(), std::optional<QString>(u"openrouter"_s));
        QCOMPARE(params.member(u"openrouter_model"_s)->stringValue(), std::optional<QString>(u"or/model-x"_s));
        QCOMPARE(params.member(u"lyrantis_model"_s)->stringValue(), std::optional<QString>(u"writer"_s));
        // Values of the other providers go along.
        QCOMPARE(params.member(u"ollama_model"_s)->stringValue(), std::optional<QString>(u"llama"_s));
        QCOMPARE(params.member(u"max_tokens"_s)->integerValue(), std::optional<qint64>(4096));
        // 19 parameters, with no OpenRouter key, because that field is empty. The next test types
        // all five secrets and gets 24 = 19 + 5, so empty secrets are left out of a save.
        QCOMPARE(params.size(), 19);
        QVERIFY(!params.member(u"openrouter_api_key"_s));
        QVERIFY(m_view->isSaved());
        QVERIFY(m_view->findChild<QWidget *>(u"savedMark"_s)->isVisible());
        QVERIFY(!m_view->error());
        // "Saved" goes after its two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->isSaved(), 3500);
        QVERIFY(!m_view->findChild<QWidget *>(u"savedMark"_s)->isVisible());
    }

    void secretsArePasswordFieldsNeverLoadedNeverLogged()
    {
        AppLog::setSink({});
        StderrCapture capture;
        makeLoadedView();
        QLineEdit *openrouterKey = providerField(Row::openrouterKey);
        QLineEdit *customKey = providerField(Row::customKey);
        const QList<QLineEdit *> auths = {
            TestKit::findByAccessibleName<QLineEdit>(m_view, u"ACE-Step Auth"_s),
            TestKit::findByAccessibleName<QLineEdit>(m_view, u"Whisper Auth"_s),
            TestKit::findByAccessibleName<QLineEdit>(m_view, u"Artwork Auth"_s),
        };
        QList<QLineEdit *> secrets = {openrouterKey, customKey};
        secrets.append(auths);
        // Every secret field is in password mode and empty, even though config() reports masked
        // values for three of these keys.
        for (QLineEdit *field : secrets) {
            QVERIFY(field);
            QCOMPARE(echoOf(field), u"password"_s);
            // The backend's masked values never fill them.
            QCOMPARE(field->text(), QString());
        }
        QCOMPARE(openrouterKey->accessibleName(), u"OpenRouter API Key"_s);
        QCOMPARE(openrouterKey->accessibleDescription(), u"Enter your OpenRouter API key"_s);

        const QStringList typed = {u"sk-or-SECRET-1"_s, u"CUSTOM-SECRET-2"_s, u"Bearer ACE-SECRET-3"_s,
                                   u"Bearer WHISPER-SECRET-4"_s, u"Bearer ART-SECRET-5"_s};
        // Fields of providers not shown still take what was typed before.
        QTest::mouseClick(m_view->providerGroup()->segment(u"openrouter"_s), Qt::LeftButton);
        type(openrouterKey, typed[0]);
        QTest::mouseClick(m_view->providerGroup()->segment(u"custom"_s), Qt::LeftButton);
        type(customKey, typed[1]);
        // typed[2] to typed[4] go to the three auth fields, matching the order of keys below.
        for (int i = 0; i < 3; ++i)
            type(auths[i], typed[i + 2]);

        const JSONValue params = save();
        const QStringList keys = {u"openrouter_api_key"_s, u"custom_api_key"_s, u"gpu_acestep_auth"_s,
                                  u"gpu_whisper_auth"_s, u"gpu_artwork_auth"_s};
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(params.member(keys[i])->stringValue(), std::optional<QString>(typed[i]));
        QCOMPARE(params.size(), 24);
        // The form keeps the keys after the save.
        QCOMPARE(openrouterKey->text(), typed[0]);

        // A failed save shows its error and logs nothing either.
        m_backend->failures.insert(u"set_config"_s, RPCClientError::Case::serverError);
        save();
        QCOMPARE(*m_view->error(), u"Server error (-32000): Unknown provider"_s);
        QCOMPARE(m_view->findChild<QLabel *>(u"saveSettingsError"_s)->text(), *m_view->error());

        // Only the last eight characters of each secret are searched for: "sk-or-SECRET-1" is
        // checked as "SECRET-1". A log that printed a secret with only its start hidden still
        // fails.
        const QString logged = capture.text();
        for (const QString &secret : typed)
            QVERIFY2(!logged.contains(secret.right(8)), qPrintable(secret));
    }

    void slidersKeepValuesOutsideTheirRange()
    {
        connectBackend();
        m_backend->results.insert(u"get_config"_s, config(u"ollama"_s, 16000, 2.0));
        m_backend->results.insert(u"set_config"_s, config());
        m_view = new SettingsView(m_backend, nullptr, m_seams->seams());
        showAndLoad();
        SliderRow *tokens = m_view->generationGroup()->maxTokens();
        SliderRow *temperature = m_view->generationGroup()->temperature();
        // 16000 is above the slider's largest step of 8000. The handle sits at the maximum, but
        // the label and the save keep the loaded value, and temperature 2.0 above its 1.5 top
        // reads "2.00".
        QCOMPARE(tokens->valueLabel()->text(), u"16000"_s);
        QCOMPARE(tokens->slider()->value(), tokens->slider()->maximum());
        QCOMPARE(temperature->valueLabel()->text(), u"2.00"_s);

        JSONValue params = save();
        QCOMPARE(params.member(u"max_tokens"_s)->integerValue(), std::optional<qint64>(16000));
        QCOMPARE(params.member(u"temperature"_s)->numberValue(), std::optional<double>(2.0));

        // Moving the handle replaces the value with one of the range.
        tokens->slider()->setValue(2);
        temperature->slider()->setValue(0);
        QCOMPARE(tokens->valueLabel()->text(), u"2000"_s);
        QCOMPARE(temperature->valueLabel()->text(), u"0.10"_s);
        params = save();
        QCOMPARE(params.member(u"max_tokens"_s)->integerValue(), std::optional<qint64>(2000));
        QCOMPARE(params.member(u"temperature"_s)->numberValue(), std::optional<double>(0.1));
        QCOMPARE(temperature->slider()->accessibleName(), u"Temperature"_s);
        QCOMPARE(temperature->slider()->accessibleDescription(),
                 u"Adjust the creativity level of the AI. Higher values produce more varied output."_s);
    }

    // A "max_tokens" no slider reaches is shown and sent back as loaded, without wrapping.
    void largestMaxTokensIsKept()
    {
        connectBackend();
        m_backend->results.insert(u"get_config"_s, config(u"ollama"_s, std::numeric_limits<qint64>::max()));
        m_backend->results.insert(u"set_config"_s, config());
        m_view = new SettingsView(m_backend, nullptr, m_seams->seams());
        showAndLoad();
        SliderRow *tokens = m_view->generationGroup()->maxTokens();
        QCOMPARE(tokens->valueLabel()->text(), u"9223372036854775807"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(tokens->slider())->text(QAccessible::Value),
                 u"9223372036854775807"_s);
        // The value is read as a double and compared with double(qint64 max), which is 2^63,
        // because numberValue() returns a double.
        const std::optional<double> sent = save().member(u"max_tokens"_s)->numberValue();
        QVERIFY(sent);
        QCOMPARE(*sent, double(std::numeric_limits<qint64>::max()));
    }

    // A screen reader reads and sets the real value in the row's format, not a handle position.
    void slidersSpeakRealValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown"); // as loaded
        QTest::addColumn<QVariant>("current");
        QTest::addColumn<QList<double>>("range"); // minimum, maximum, step
        QTest::addColumn<double>("set");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sentAfter");
        // Traces: 9.0 is above the 1.5 top, so it is shown as "1.50" and sent as 1.5, which
        // QString::number prints "1.5". 4200 lands on the step value 4000 (1000 + 6 × 500), while
        // the loaded "4096" is shown as loaded even though it is not on a step.
        QTest::newRow("temperature") << u"Temperature"_s << u"0.70"_s << QVariant(0.7) << QList<double>{0.1, 1.5, 0.05}
                                     << 0.85 << u"0.85"_s << u"temperature"_s << u"0.85"_s;
        QTest::newRow("temperature above the range")
            << u"Temperature"_s << u"0.70"_s << QVariant(0.7) << QList<double>{0.1, 1.5, 0.05} << 9.0 << u"1.50"_s
            << u"temperature"_s << u"1.5"_s;
        QTest::newRow("max tokens") << u"Max Tokens"_s << u"4096"_s << QVariant(qint64(4096))
                                    << QList<double>{1000, 8000, 500} << 6000.0 << u"6000"_s << u"max_tokens"_s
                                    << u"6000"_s;
        QTest::newRow("max tokens between steps")
            << u"Max Tokens"_s << u"4096"_s << QVariant(qint64(4096)) << QList<double>{1000, 8000, 500} << 4200.0
            << u"4000"_s << u"max_tokens"_s << u"4000"_s;
        QTest::newRow("lora scale") << u"LoRA Scale"_s << u"1.00"_s << QVariant(1.0) << QList<double>{0, 1, 0.05}
                                    << 0.35 << u"0.35"_s << u"default_lora_scale"_s << u"0.35"_s;
    }

    void slidersSpeakRealValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QVariant, current);
        QFETCH(QList<double>, range);
        QFETCH(double, set);
        QFETCH(QString, shownAfter);
        QFETCH(QString, key);
        QFETCH(QString, sentAfter);
        makeLoadedView();
        auto *slider = TestKit::findByAccessibleName<QSlider>(m_view, name);
        QVERIFY(slider);
        // The SliderRow is the slider's parent, and its label must agree with the reader's value.
        auto *row = qobject_cast<SliderRow *>(slider->parentWidget());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(slider);
        QAccessibleValueInterface *value = valueOf(slider);
        QVERIFY(accessible && value);
        QCOMPARE(accessible->role(), QAccessible::Slider);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->text(QAccessible::Value), shown);
        QCOMPARE(row->valueLabel()->text(), shown);
        QCOMPARE(value->currentValue(), current);
        QCOMPARE(value->minimumValue().toDouble(), range[0]);
        QCOMPARE(value->maximumValue().toDouble(), range[1]);
        QCOMPARE(value->minimumStepSize().toDouble(), range[2]);

        // The value is set through the accessibility interface, the way a screen reader would set
        // it, not by moving the slider.
        value->setCurrentValue(set);
        QCOMPARE(row->valueLabel()->text(), shownAfter);
        QCOMPARE(accessible->text(QAccessible::Value), shownAfter);
        // value_or(-1) makes a missing key print "-1", so the comparison fails instead of
        // dereferencing an empty value.
        QCOMPARE(QString::number(save().member(key)->numberValue().value_or(-1)), sentAfter);
    }

    // The arrow keys move the handle a step; the row and the reader follow.
    void slidersFollowTheKeyboard()
    {
        makeLoadedView();
        auto *slider = TestKit::findByAccessibleName<QSlider>(m_view, u"Temperature"_s);
        slider->setFocus();
        // The loaded 0.7 is position 12 (0.1 + 12 × 0.05). Right moves to 13, which is 0.75 in the
        // label, the reader and the form.
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(m_view->generationGroup()->temperature()->valueLabel()->text(), u"0.75"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(slider)->text(QAccessible::Value), u"0.75"_s);
        QCOMPARE(m_view->form().temperature, 0.75);
    }

    void failedSaveThenSuccess()
    {
        TestKit::FailureProbe probe;
        makeLoadedView();
        m_backend->failures.insert(u"set_config"_s, RPCClientError::Case::timeout);
        save();
        QCOMPARE(m_view->error(), std::optional<QString>(u"Backend request timed out."_s));
        QVERIFY(!m_view->isSaved());
        // Said beside Save Settings: on the button's row, after it, seen and heard.
        auto *notice = m_view->findChild<FailureNotice *>(u"saveSettingsErrorLine"_s);
        QTRY_VERIFY2(probe.faults(notice).isEmpty(), qPrintable(probe.faults(notice).join(u"; "_s)));
        QCOMPARE(notice->text(), u"Backend request timed out."_s);
        QWidget *saveButton = m_view->saveButton();
        // The notice must start right of the button's right edge and overlap it vertically, so
        // that it sits on the button's row after it.
        const QRect button(saveButton->mapTo(m_view, QPoint(0, 0)), saveButton->size());
        const QRect said(notice->mapTo(m_view, QPoint(0, 0)), notice->size());
        QVERIFY(said.left() > button.right());
        QVERIFY(said.top() < button.bottom() && said.bottom() > button.top());
        // A save failure uses its own line beside Save, so the page-level error label stays
        // hidden.
        QVERIFY(!m_view->findChild<QLabel *>(u"settingsError"_s)->isVisibleTo(m_view));
        m_backend->failures.remove(u"set_config"_s);
        save();
        QVERIFY(!m_view->error());
        QVERIFY(!m_view->findChild<QLabel *>(u"saveSettingsError"_s)->isVisibleTo(m_view));
        QVERIFY(m_view->isSaved());
        // A save ends with the status refreshed.
        QCOMPARE(m_backend->methods().last(), u"status"_s);
    }

    void providerRows_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QList<Row>>("rows");
        QTest::newRow("mlx") << u"mlx_local"_s << QList<Row>{Row::mlxModel};
        QTest::newRow("custom") << u"custom"_s << QList<Row>{Row::customUrl, Row::customKey, Row::customModel};
        // An id that is not among the providers shows no provider rows and checks no segment.
        QTest::newRow("unknown") << u"anthropic"_s << QList<Row>{};
    }

    void providerRows()
    {
        QFETCH(QString, provider);
        QFETCH(QList<Row>, rows);
        connectBackend();
        m_backend->results.insert(u"get_config"_s, config(provider));
        m_view = new SettingsView(m_backend, nullptr, m_seams->seams());
        showAndLoad();
        ProviderSettingsGroup *group = m_view->providerGroup();
        // Each provider row must be visible exactly when the row list for this case holds it.
        for (const Row row : {Row::mlxModel, Row::openrouterKey, Row::openrouterModel, Row::ollamaUrl, Row::ollamaModel,
                              Row::lmstudioUrl, Row::lmstudioModel, Row::customUrl, Row::customKey, Row::customModel})
            QCOMPARE(group->row(row)->isVisibleTo(m_view), rows.contains(row));
        int checked = 0;
        // Counts the checked segments over every provider: one for a known provider, none for an
        // unknown one.
        for (const ProviderTable::Provider &p : ProviderTable::providers())
            checked += group->segment(p.id)->isChecked() ? 1 : 0;
        QCOMPARE(checked, rows.isEmpty() ? 0 : 1);
        QCOMPARE(group->picker()->accessibleName(), u"LLM Provider"_s);
        QCOMPARE(group->picker()->accessibleDescription(), u"Select which language model provider to use"_s);
    }

    // A segment checked any way, a screen reader's toggle included, selects its provider.
    void segmentsSelectWhenChecked()
    {
        makeLoadedView();
        ProviderSettingsGroup *group = m_view->providerGroup();
        QAccessibleInterface *custom = QAccessible::queryAccessibleInterface(group->segment(u"custom"_s));
        QVERIFY(custom && custom->actionInterface());
        // The accessibility toggle action, with no click, is enough to select the provider and
        // switch the rows.
        custom->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(m_view->form().selectedProvider, u"custom"_s);
        QVERIFY(group->row(Row::customUrl)->isVisibleTo(m_view));
        QVERIFY(!group->row(Row::ollamaUrl)->isVisibleTo(m_view));
        QVERIFY(!group->segment(u"ollama"_s)->isChecked());

        // By keyboard: focus on a segment, Space.
        QAbstractButton *lmstudio = group->segment(u"lmstudio"_s);
        lmstudio->setFocus();
        QTest::keyClick(lmstudio, Qt::Key_Space);
        QCOMPARE(m_view->form().selectedProvider, u"lmstudio"_s);
        QVERIFY(group->row(Row::lmstudioUrl)->isVisibleTo(m_view));
        // Selecting lmstudio unchecks custom, as the custom segment's accessible state reports.
        QVERIFY(!custom->state().checked);
        QCOMPARE(save().member(u"provider"_s)->stringValue(), std::optional<QString>(u"lmstudio"_s));
    }

    // The custom endpoint's key over plain http to another machine warns as the servers' do.
    void customKeyOverPlainHttpWarns_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("warns");
        QTest::newRow("another machine") << u"http://10.0.0.5:8000/v1/chat/completions"_s << u"k"_s << true;
        QTest::newRow("https") << u"https://10.0.0.5:8000/v1/chat/completions"_s << u"k"_s << false;
        QTest::newRow("this machine") << u"http://localhost:8000/v1/chat/completions"_s << u"k"_s << false;
        QTest::newRow("no key") << u"http://10.0.0.5:8000/v1/chat/completions"_s << QString() << false;
    }

    void customKeyOverPlainHttpWarns()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QFETCH(bool, warns);
        makeLoadedView();
        ProviderSettingsGroup *group = m_view->providerGroup();
        // The custom segment is selected first, because its warning can show only while its rows
        // show.
        QTest::mouseClick(group->segment(u"custom"_s), Qt::LeftButton);
        type(providerField(Row::customUrl), url);
        if (!key.isEmpty())
            type(providerField(Row::customKey), key);
        QCOMPARE(group->customKeyWarning()->isVisibleTo(m_view), warns);
        // The same warning text must also be found as a shown widget by accessible name, so that a
        // screen reader reaches it.
        QCOMPARE(TestKit::findShownByAccessibleName(m_view, CleartextAuthorization::warning()) != nullptr, warns);
        // Only while the custom rows show.
        QTest::mouseClick(group->segment(u"ollama"_s), Qt::LeftButton);
        QVERIFY(!group->customKeyWarning()->isVisibleTo(m_view));
    }

    void authorisationOverPlainHttpWarns()
    {
        makeLoadedView();
        QLineEdit *url = TestKit::findByAccessibleName<QLineEdit>(m_view, u"Whisper URL"_s);
        QLineEdit *auth = TestKit::findByAccessibleName<QLineEdit>(m_view, u"Whisper Auth"_s);
        QWidget *warning = m_view->findChild<QWidget *>(u"whisperAuthWarning"_s);
        QVERIFY(url && auth && warning);
        // The default server on this machine: no warning.
        type(auth, u"t0ken"_s);
        QVERIFY(!warning->isVisibleTo(m_view));
        // The field is cleared before typing, because type() appends. Later, selectAll() makes the
        // typed text replace the selection.
        url->clear();
        type(url, u"http://192.168.1.20:8095"_s);
        QVERIFY(warning->isVisibleTo(m_view));
        QVERIFY(TestKit::findByAccessibleName(m_view, StudioSettingsGroup::cleartextWarning()));
        url->selectAll();
        type(url, u"https://192.168.1.20:8095"_s);
        QVERIFY(!warning->isVisibleTo(m_view));
        // The warning changes nothing that is sent.
        const JSONValue params = save();
        QCOMPARE(params.member(u"gpu_whisper_auth"_s)->stringValue(), std::optional<QString>(u"t0ken"_s));
    }

    void installAsksFirstAndReportsFailure()
    {
        makeLoadedView();
        OptionalFeaturesGroup *group = m_view->featuresGroup();
        QTRY_VERIFY(group->list()->isVisibleTo(m_view));
        QCOMPARE(group->rows().size(), 2);
        auto *alignment = TestKit::findShownByAccessibleName<QPushButton>(m_view, u"Install Lyrics Alignment"_s);
        auto *audio = TestKit::findShownByAccessibleName<QPushButton>(m_view, u"Install Audio Analysis"_s);
        QVERIFY(alignment && audio);
        QCOMPARE(audio->text(), u"Install"_s);

        // Declined: nothing is installed. Cancel is the dialog's default.
        m_seams->messageBoxes().nextAnswers = {u"Cancel"_s};
        QTest::mouseClick(audio, Qt::LeftButton);
        QCOMPARE(m_seams->messageBoxes().shown.size(), 1);
        const MessageBoxes::Message &asked = m_seams->messageBoxes().shown[0];
        QCOMPARE(asked.title, u"Install Audio Analysis?"_s);
        QCOMPARE(asked.buttons.size(), 2);
        QCOMPARE(asked.buttons[0].text, u"Install"_s);
        QVERIFY(!asked.buttons[0].isDefault);
        QCOMPARE(asked.buttons[1].text, u"Cancel"_s);
        QVERIFY(asked.buttons[1].isDefault);
        QCOMPARE(callsOf(u"install_optional_dep"_s), 0);

        // Confirmed: the backend answers without "ok".
        m_backend->results.insert(u"install_optional_dep"_s, TestKit::json(R"({"status": "error"})"));
        m_seams->messageBoxes().nextAnswers = {u"Install"_s};
        QTest::mouseClick(audio, Qt::LeftButton);
        QTRY_VERIFY(group->installError());
        QCOMPARE(*group->installError(), u"Audio Analysis: Invalid response from backend."_s);
        QCOMPARE(m_view->findChild<QLabel *>(u"installError"_s)->text(), *group->installError());
        // The index of the first install call in methods() is used in calls, because both list the
        // requests in the same order.
        const TestKit::FakeBackend::Call &call =
            m_backend->calls[m_backend->methods().indexOf(u"install_optional_dep"_s)];
        QCOMPARE(call.params->member(u"extra"_s)->stringValue(), std::optional<QString>(u"audio"_s));
        // A failed install does not read the feature list again, so the count stays at the first
        // load's one.
        QCOMPARE(callsOf(u"check_optional_deps"_s), 1);

        // Confirmed and installed: the error goes, the list is read again.
        m_backend->results.insert(u"install_optional_dep"_s, TestKit::json(R"({"status": "ok"})"));
        // features(true) marks the first feature installed, so the list read after a successful
        // install shows it as installed.
        m_backend->results.insert(u"check_optional_deps"_s, features(true));
        m_seams->messageBoxes().nextAnswers = {u"Install"_s};
        QTest::mouseClick(audio, Qt::LeftButton);
        QTRY_COMPARE(callsOf(u"check_optional_deps"_s), 2);
        QTRY_VERIFY(!m_backend->installingExtra());
        QVERIFY(!group->installError());
        OptionalFeatureRow *first = group->rows().at(0);
        QCOMPARE(first->feature().name, u"Lyrics Alignment"_s);
        QVERIFY(!first->installButton()->isVisibleTo(m_view));
        bool installedShown = false;
        // Only a visible "Installed" label counts.
        for (QLabel *label : first->findChildren<QLabel *>())
            installedShown |= label->text() == u"Installed" && label->isVisibleTo(m_view);
        QVERIFY(installedShown);
        QVERIFY(!TestKit::findShownByAccessibleName<QPushButton>(m_view, u"Install Lyrics Alignment"_s));
    }

    // Each Install is a button of its own: reached with Tab, named for its feature, pressed
    // with Space.
    void installIsReachedByKeyboard()
    {
        makeLoadedView();
        auto *audio = TestKit::findShownByAccessibleName<QPushButton>(m_view, u"Install Audio Analysis"_s);
        QVERIFY(audio);
        m_view->saveButton()->setFocus();
        // Tab is pressed from the Save button, up to 80 times, until the Audio Analysis install
        // button has the focus. If it is never reached, the QCOMPARE below fails.
        for (int presses = 0; presses < 80 && m_view->focusWidget() != audio; ++presses)
            QTest::keyClick(m_view->focusWidget(), Qt::Key_Tab);
        QCOMPARE(m_view->focusWidget(), audio);
        m_seams->messageBoxes().nextAnswers = {u"Cancel"_s};
        QTest::keyClick(audio, Qt::Key_Space);
        QCOMPARE(m_seams->messageBoxes().shown.size(), 1);
        QCOMPARE(m_seams->messageBoxes().shown[0].title, u"Install Audio Analysis?"_s);
    }

    void installIsOffWhileDisconnected()
    {
        makeLoadedView();
        disconnectBackend();
        auto *audio = TestKit::findShownByAccessibleName<QPushButton>(m_view, u"Install Audio Analysis"_s);
        QVERIFY(audio);
        QVERIFY(!audio->isEnabled());
        // Clicking the disabled button raises no confirmation.
        QTest::mouseClick(audio, Qt::LeftButton);
        QCOMPARE(m_seams->messageBoxes().shown.size(), 0);
        QVERIFY(!m_view->pipelineGroup()->ingestButton()->isEnabled());
        QVERIFY(!m_view->pipelineGroup()->analyzeButton()->isEnabled());
    }

    void snippetAndCopy()
    {
        // A temporary project holds the marker file src/lyrantis/rpc_server.py. The variable
        // points at it, and the scope guard puts the earlier value back when the test ends.
        QTemporaryDir project;
        QVERIFY(QDir(project.path()).mkpath(u"src/lyrantis"_s));
        QFile marker(project.path() + u"/src/lyrantis/rpc_server.py"_s);
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        const QByteArray before = qgetenv("LYRANTIS_AGENT_ROOT");
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(project.path()));
        const auto restore = qScopeGuard([before] { qputenv("LYRANTIS_AGENT_ROOT", before); });

        makeLoadedView();
        McpServerGroup *group = m_view->mcpGroup();
        QCOMPARE(m_view->findChild<QLabel *>(u"mcpState"_s)->text(), u"MCP Not Installed"_s);
        QVERIFY(group->notInstalledBanner()->isVisibleTo(m_view));
        QVERIFY(!group->copyButton()->isVisibleTo(m_view));

        // Installed while the screen is open: seen at the next refresh.
        QVERIFY(QDir(project.path()).mkpath(u".venv/bin"_s));
        QFile server(McpSnippet::serverPath(project.path()));
        QVERIFY(server.open(QIODevice::WriteOnly));
        server.close();
        group->refresh();
        QCOMPARE(m_view->findChild<QLabel *>(u"mcpState"_s)->text(), u"MCP Available"_s);
        QVERIFY(!group->notInstalledBanner()->isVisibleTo(m_view));
        // The expected snippet is built from the server file's path and the backend's data
        // directory, and the view and its text box must both show it.
        const QString expected = McpSnippet::text(server.fileName(), m_backend->resolvedDataDirectory());
        QCOMPARE(m_view->mcpConfigSnippet(), expected);
        QCOMPARE(group->snippetView()->toPlainText(), expected);

        QTest::mouseClick(group->copyButton(), Qt::LeftButton);
        QCOMPARE(m_seams->clipboard().copies, QStringList{expected});
        QVERIFY(group->isCopied());
        QVERIFY(m_view->findChild<QWidget *>(u"mcpCopied"_s)->isVisibleTo(m_view));
        // The copied state clears on its own within the 3.5 s budget.
        QTRY_VERIFY_WITH_TIMEOUT(!group->isCopied(), 3500);
    }

    void linksAndFolderPanel()
    {
        makeLoadedView();
        QTest::mouseClick(m_view->aboutGroup()->donationLink(), Qt::LeftButton);
        QTest::mouseClick(m_view->aboutGroup()->sponsorshipLink(), Qt::LeftButton);
        // Each link click reaches the URL opener, in the order clicked.
        QCOMPARE(m_seams->urlOpener().opened, (QList<QUrl>{AppLinks::donation(), AppLinks::sponsorship()}));
        QCOMPARE(m_view->aboutGroup()->donationLink()->toolTip(),
                 u"Buy the developer a coffee to support continued development"_s);

        StudioSettingsGroup *studio = m_view->studioGroup();
        QCOMPARE(studio->browseButton()->accessibleName(), u"Browse for LoRA directory"_s);
        // One answer is queued, so the second Browse finds none and acts as cancelled.
        m_seams->fileDialogs().nextAnswers = {u"/models/lora one"_s};
        QTest::mouseClick(studio->browseButton(), Qt::LeftButton);
        QCOMPARE(studio->loraPathField()->text(), u"/models/lora one"_s);
        QCOMPARE(m_seams->fileDialogs().requests.last().kind, TestFileDialogs::Kind::OpenDirectory);
        // Cancelled: the path stays.
        QTest::mouseClick(studio->browseButton(), Qt::LeftButton);
        QCOMPARE(studio->loraPathField()->text(), u"/models/lora one"_s);
        QCOMPARE(save().member(u"default_lora_path"_s)->stringValue(), std::optional<QString>(u"/models/lora one"_s));
    }

    void groupsInOrder()
    {
        // The view is neither shown nor loaded: the group titles exist from construction.
        m_view = new SettingsView(m_backend, nullptr, m_seams->seams());
        QStringList titles;
        // Only boxes whose direct parent is the page are counted, so boxes nested inside a group
        // are ignored. findChildren returns them in the page's child order.
        for (QGroupBox *box : m_view->findChildren<QGroupBox *>()) {
            if (box->parentWidget()->objectName() == u"settingsPage")
                titles.append(box->title());
        }
        QCOMPARE(titles,
                 (QStringList{u"LLM Provider"_s, u"Generation"_s, u"Custom Instructions"_s, u"Zarvella's Harmadeck"_s,
                              u"Data Pipeline"_s, u"MCP Server (Claude Code Integration)"_s, u"Optional Features"_s,
                              u"Software Updates"_s, u"About"_s}));
        QCOMPARE(m_view->saveButton()->accessibleDescription(), u"Save all configuration changes"_s);
    }
};

TESTKIT_GUI_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
