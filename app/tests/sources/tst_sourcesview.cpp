// The article sources screen against the scripted view model: Quick Add, paste text, the
// rows' hover actions and edit sheet, the default-feed chips and their pass, the totals.

#include "support/FakeBackend.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/RPCClientError.h"
#include "sources/EditSourceSheet.h"
#include "sources/PasteTextSheet.h"
#include "sources/SourceListView.h"
#include "sources/SourceRowDelegate.h"
#include "ui/ActionButtonStyle.h"
#include "sources/SourcesView.h"
#include "support/FailureProbe.h"
#include "ui/FailureNotice.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;
using TestKit::json;

namespace {

// Builds one source record as JSON text for the fake backend. The url and last_fetched fragments
// carry their own trailing commas and are left out whole when empty. That keeps the object valid
// JSON and makes those keys absent rather than empty. The defaults describe a never-fetched source
// with no articles and a 60-minute interval.
QString sourceJson(const QString &id, const QString &type, const QString &name, const QString &url,
                   const QString &category, bool enabled, const QString &lastFetched = QString(), int articles = 0,
                   int interval = 60)
{
    return uR"({"id": "%1", "source_type": "%2", "name": "%3", %4 "category": "%5", "refresh_interval": %6,
        "enabled": %7, %8 "article_count": %9, "created_at": "2024-01-01T00:00:00"})"_s.arg(
        id, type, name, url.isEmpty() ? QString() : u"\"url\": \"%1\","_s.arg(url), category, QString::number(interval),
        enabled ? u"true"_s : u"false"_s,
        lastFetched.isEmpty() ? QString() : u"\"last_fetched\": \"%1\","_s.arg(lastFetched), QString::number(articles));
}

// Wraps records that are already serialised into a JSON array value, the shape the list_sources
// result takes.
JSONValue list(const QStringList &items)
{
    return json((u"["_s + items.join(u", "_s) + u"]"_s).toUtf8());
}

QJsonObject feedJson(const QString &name, const QString &url)
{
    return {{u"name"_s, name}, {u"url"_s, url}};
}

// Default feeds by category. The shared address appears under both tech and science with different
// names, and business has no feeds. The chip tests use these to check that one address ticks two
// chips and that an empty category still gets a labelled row.
const QByteArray feedsJson =
    QJsonDocument(
        QJsonObject{{u"world"_s, QJsonArray{feedJson(u"World Wire"_s, u"https://world.example/rss"_s)}},
                    {u"tech"_s,
                     QJsonArray{feedJson(u"Tech Daily"_s, u"https://tech.example/rss"_s),
                                feedJson(u"Shared"_s, u"https://shared.example/rss"_s)}},
                    {u"science"_s, QJsonArray{feedJson(u"Shared Science"_s, u"https://shared.example/rss"_s)}},
                    {u"business"_s, QJsonArray{}}})
        .toJson();

// The message the view is expected to show when the fake backend fails a call with the
// server-error case. The tests compare error lines, notices and sheet errors against this text.
QString serverErrorText()
{
    RPCErrorPayload payload;
    payload.code = -32000;
    payload.message = u"Unknown provider"_s;
    return RPCClientError::serverError(payload).localizedDescription();
}

} // namespace

class TestSourcesView : public QObject
{
    Q_OBJECT

private:
    // Created in init and dropped in cleanup, so results, failures, held methods and the call log
    // never carry over from one test to the next.
    std::unique_ptr<TestKit::FakeBackend> m_backend;

    // Shows the screen at a fixed size, then waits until its load on showing has reached
    // get_source_status, the last of its three load calls. Every test using it therefore starts
    // from a loaded screen.
    std::unique_ptr<SourcesView> makeView()
    {
        auto view = std::make_unique<SourcesView>(m_backend.get());
        view->resize(1000, 900);
        view->show();
        // On failure QVERIFY returns from the function it sits in, which a function returning a
        // pointer cannot do. The lambda gives it a void function to return from.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(view.get())); }();
        // The load on showing: feeds, sources, status.
        [&] { QTRY_VERIFY(m_backend->methods().contains(u"get_source_status"_s)); }();
        return view;
    }

    // Finds a shown push button by its accessible name. A null result is how tests check that a
    // button is not offered.
    static QPushButton *button(QWidget *root, const QString &name)
    {
        return TestKit::findShownByAccessibleName<QPushButton>(root, name);
    }

    // Returns every chip showing a feed name, so a name listed in two categories would give two
    // chips.
    static QList<QToolButton *> chips(QWidget *root, const QString &name)
    {
        QList<QToolButton *> found;
        for (QToolButton *chip : root->findChildren<QToolButton *>(u"feedChip"_s))
            if (chip->property("feedName").toString() == name)
                found.append(chip);
        return found;
    }

    // Returns the text of a message line, or an empty string when the line does not exist or is
    // hidden. A hidden stale message therefore reads as no message.
    static QString lineText(QWidget *root, const QString &objectName)
    {
        auto *line = root->findChild<QWidget *>(objectName);
        if (!line || !line->isVisibleTo(root))
            return QString();
        return line->findChild<QLabel *>()->text();
    }

    // Lists the calls made to one method, in the order the backend received them.
    QList<TestKit::FakeBackend::Call> callsOf(const QString &method) const
    {
        QList<TestKit::FakeBackend::Call> found;
        for (const auto &call : m_backend->calls)
            if (call.method == method)
                found.append(call);
        return found;
    }

    static QJsonObject paramsOf(const TestKit::FakeBackend::Call &call)
    {
        // A call without parameters gives an empty object, so field lookups and comparisons still
        // work on it.
        return call.params ? call.params->qt().toObject() : QJsonObject();
    }

    // Whether a screen reader walking down from `root` meets `target`.
    static bool inAccessibilityTree(QAccessibleInterface *root, const QObject *target, int depth = 0)
    {
        // The depth limit ends the walk on an accessibility tree that loops or nests without end.
        if (!root || depth > 40)
            return false;
        if (root->object() == target)
            return true;
        for (int i = 0; i < root->childCount(); ++i)
            if (inAccessibilityTree(root->child(i), target, depth + 1))
                return true;
        return false;
    }

    // Moves the pointer over a row of the source list.
    static void hover(SourceListView *list, int row)
    {
        // From outside the list first, so that the pointer really moves.
        QTest::mouseMove(list->window(), QPoint(1, 1));
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        // Moves onto the row at a quarter of its width left of centre. The QTRY then processes
        // events until the list reports that row as hovered, so callers can look at the buttons
        // straight away.
        QTest::mouseMove(list->viewport(), rect.center() - QPoint(rect.width() / 4, 0));
        QTRY_COMPARE(list->hoveredRow(), row);
    }

private Q_SLOTS:
    void init()
    {
        // Settings are reset so that nothing stored by an earlier test changes what the screen
        // shows first.
        TestKit::resetSettings();
        m_backend = std::make_unique<TestKit::FakeBackend>();
        // Each test starts with the same default feeds, no sources, zero totals and no strategies.
        // A test changes what the screen loads by replacing entries before makeView.
        m_backend->results.insert(u"get_default_feeds"_s, json(feedsJson));
        m_backend->results.insert(u"list_sources"_s, json("[]"));
        m_backend->results.insert(u"get_source_status"_s,
                                  json(R"({"total_sources": 0, "total_articles": 0, "total_chunks": 0,
                                           "categories": []})"));
        m_backend->results.insert(u"list_strategies"_s, json("[]"));
    }

    void cleanup() { m_backend.reset(); }

    void emptyScreen()
    {
        // Without a result for get_default_feeds, the Default Feeds box stays hidden.
        m_backend->results.remove(u"get_default_feeds"_s);
        auto view = makeView();
        QVERIFY(!view->findChild<QGroupBox *>(u"defaultFeeds"_s)->isVisibleTo(view.get()));
        QCOMPARE(view->findChild<QLabel *>(u"activeSourcesTitle"_s)->text(), u"Active Sources (0)"_s);
        // With no sources there is nothing to refresh, so Refresh All is not offered.
        QVERIFY(!button(view.get(), u"Refresh All Sources"_s));
        QVERIFY(TestKit::findShownByAccessibleName(view.get(), u"URL input"_s));
        QVERIFY(!view->findChild<QGroupBox *>(u"stats"_s)->isVisibleTo(view.get()));
        QVERIFY(!view->findChild<QLabel *>(u"readyLine"_s)->isVisibleTo(view.get()));
        // Add stays disabled while the field is empty; blanks enable it.
        QPushButton *add = button(view.get(), u"Add URL"_s);
        QVERIFY(!add->isEnabled());
        view->findChild<QLineEdit *>(u"urlInput"_s)->setText(u"  "_s);
        // Any text enables Add, blanks included. Whether it is a web address is checked only when
        // Add is pressed, as the "blanks only" row of quickAdd shows.
        QVERIFY(add->isEnabled());
        // The load is exactly these three calls in this order; list_strategies is never fetched by
        // this screen.
        QCOMPARE(m_backend->methods(),
                 (QStringList{u"get_default_feeds"_s, u"list_sources"_s, u"get_source_status"_s}));
    }

    void quickAdd_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("success");
        // The address is sent as typed, blanks included, as the url parameter check further down
        // confirms.
        QTest::newRow("web address") << u"https://example.com/a"_s << false << QString() << u"Added: Story"_s;
        QTest::newRow("blanks around") << u" https://example.com/a "_s << false << QString() << u"Added: Story"_s;
        QTest::newRow("backend refuses") << u"https://example.com/a"_s << true << serverErrorText() << QString();
        // An address refused locally gets the fixed message and sends nothing. A refusal by the
        // backend shows the backend's error text instead.
        QTest::newRow("file address") << u"file:///etc/passwd"_s << false
                                      << u"Only web addresses starting with http:// or https:// can be added."_s
                                      << QString();
        QTest::newRow("blanks only") << u"   "_s << false
                                     << u"Only web addresses starting with http:// or https:// can be added."_s
                                     << QString();
    }

    void quickAdd()
    {
        QFETCH(QString, typed);
        QFETCH(bool, fails);
        QFETCH(QString, error);
        QFETCH(QString, success);
        // The article returned for the add. Its title "Story" is what the success message names.
        m_backend->results.insert(
            u"add_url_article"_s,
            json(R"({"id": "a1", "source_id": "s1", "title": "Story", "fetched_at": "2024-03-01T08:00:00",
                     "category": "science", "source_name": "Example", "word_count": 12})"));
        if (fails)
            m_backend->failures.insert(u"add_url_article"_s, RPCClientError::Case::serverError);
        auto view = makeView();
        auto *field = view->findChild<QLineEdit *>(u"urlInput"_s);
        field->setText(typed);
        auto *picker = view->findChild<QComboBox *>(u"quickAddCategory"_s);
        // After the settings reset the picker starts on Custom. The test then moves it to science
        // to check that the chosen category is what gets sent.
        QCOMPARE(picker->currentText(), u"Custom"_s);
        picker->setCurrentIndex(picker->findData(u"science"_s));
        // Holding the method keeps its call pending so the busy state can be observed. Clearing
        // held lets the call complete.
        m_backend->held.insert(u"add_url_article"_s);
        QPushButton *add = button(view.get(), u"Add URL"_s);
        add->click();

        // Rows whose error starts with "Only" are refused before any call, so they expect no call
        // and no busy state.
        const bool sent = !error.startsWith(u"Only"_s);
        if (sent) {
            // While the add runs: no second submit, the right pane fetches, refresh stays usable.
            QVERIFY(view->isAdding());
            QVERIFY(!add->isEnabled());
            QCOMPARE(view->findChild<QStackedWidget *>(u"rightPanel"_s)->currentIndex(), 1);
            QVERIFY(!view->isRefreshing());
            // A second click while the first add is pending. The later count of exactly one call
            // shows it was ignored.
            add->click();
        }
        m_backend->held.clear();
        QTRY_VERIFY(!view->isAdding());
        const auto calls = callsOf(u"add_url_article"_s);
        QCOMPARE(calls.size(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(paramsOf(calls.first()).value(u"url"_s).toString(), typed);
            QCOMPARE(paramsOf(calls.first()).value(u"category"_s).toString(), u"science"_s);
            // An added page gets 120 seconds, much longer than the 10 seconds given to a row
            // update.
            QCOMPARE(calls.first().timeout, 120.0);
        }
        // Both messages are optional. value_or turns "none" into the empty strings the data rows
        // use.
        QCOMPARE(view->error().value_or(QString()), error);
        QCOMPARE(view->successMessage().value_or(QString()), success);
        QCOMPARE(lineText(view.get(), u"errorLine"_s), error);
        if (!error.isEmpty())
            QCOMPARE(view->findChild<QWidget *>(u"errorLine"_s)->accessibleName(), error);
        // The field empties only after a success; the category stays as chosen.
        QCOMPARE(field->text(), success.isEmpty() ? typed : QString());
        QCOMPARE(picker->currentData().toString(), u"science"_s);
        // The right pane leaves its busy page once the add ends, whether it succeeded or failed.
        QCOMPARE(view->findChild<QStackedWidget *>(u"rightPanel"_s)->currentIndex(), 0);
    }

    // By the keys: Return in the field adds the address; after an add (by Return or by Add),
    // whether it succeeded or failed, the focus is back in the field for the next address.
    void addByKeysKeepsTheFieldFocused_data()
    {
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<bool>("fails");
        QTest::newRow("Return, added") << true << false;
        QTest::newRow("Return, refused") << true << true;
        QTest::newRow("Space on Add, added") << false << false;
        QTest::newRow("Space on Add, refused") << false << true;
    }

    void addByKeysKeepsTheFieldFocused()
    {
        QFETCH(bool, byReturn);
        QFETCH(bool, fails);
        m_backend->results.insert(
            u"add_url_article"_s,
            json(R"({"id": "a1", "source_id": "s1", "title": "Story", "fetched_at": "2024-03-01T08:00:00",
                     "category": "science", "source_name": "Example", "word_count": 12})"));
        if (fails)
            m_backend->failures.insert(u"add_url_article"_s, RPCClientError::Case::serverError);
        auto view = makeView();
        // Focus checks need an active window, since focusWidget stays null without one.
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        auto *field = view->findChild<QLineEdit *>(u"urlInput"_s);
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, u"https://example.com/a"_s);
        QPushButton *add = button(view.get(), u"Add URL"_s);
        m_backend->held.insert(u"add_url_article"_s);
        if (byReturn) {
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            // Two Tabs from the field reach Add, as the focus check below requires.
            QTest::keyClick(field, Qt::Key_Tab);
            QTest::keyClick(field, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), add);
            QTest::keyClick(add, Qt::Key_Space);
        }
        QVERIFY(view->isAdding());
        m_backend->held.clear();
        QTRY_VERIFY(!view->isAdding());
        QCOMPARE(callsOf(u"add_url_article"_s).size(), 1);
        QCOMPARE(QApplication::focusWidget(), field);
        // After a refusal the old address stays in the field, so the next address is checked with
        // endsWith rather than for equality.
        QCOMPARE(field->text(), fails ? u"https://example.com/a"_s : QString());
        // The next address goes where it is typed.
        QTest::keyClicks(QApplication::focusWidget(), u"https://example.com/b"_s);
        QVERIFY(field->text().endsWith(u"https://example.com/b"_s));
    }

    // An added address or text shows in Active Sources at once, and the confirmation names
    // a feed by its name, a page by its title.
    void addsAreListedAndNamed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("success");
        QTest::newRow("page") << u"url"_s
                              << sourceJson(u"s1"_s, u"url"_s, u"Story"_s, u"https://p.example/story"_s, u"custom"_s,
                                            true, u"2024-03-01T08:00:00"_s, 1)
                              << u"Added: Story"_s;
        QTest::newRow("feed") << u"url"_s
                              << sourceJson(u"s1"_s, u"rss"_s, u"Morning Feed"_s, u"https://p.example/story"_s,
                                            u"custom"_s, true, u"2024-03-01T08:00:00"_s, 7)
                              << u"Added: Morning Feed"_s;
        QTest::newRow("pasted text") << u"text"_s
                                     << sourceJson(u"s1"_s, u"text"_s, u"Pasted Text"_s, QString(), u"custom"_s, true,
                                                   QString(), 1)
                                     << u"Text added successfully"_s;
    }
    void addsAreListedAndNamed()
    {
        QFETCH(QString, how);
        QFETCH(QString, source);
        QFETCH(QString, success);
        const QByteArray article = QJsonDocument(QJsonObject{{u"id"_s, u"a1"_s},
                                                             {u"source_id"_s, u"s1"_s},
                                                             {u"title"_s, u"Story"_s},
                                                             {u"url"_s, u"https://p.example/item-7"_s},
                                                             {u"fetched_at"_s, u"2024-03-01T08:00:00"_s},
                                                             {u"category"_s, u"custom"_s},
                                                             {u"source_name"_s, u"Morning Feed"_s},
                                                             {u"word_count"_s, 12}})
                                       .toJson();
        // The same article answers both add methods, so the rows differ only in how the text or
        // address is entered.
        m_backend->results.insert(u"add_url_article"_s, json(article));
        m_backend->results.insert(u"add_text_article"_s, json(article));
        auto view = makeView();
        auto *title = view->findChild<QLabel *>(u"activeSourcesTitle"_s);
        QCOMPARE(title->text(), u"Active Sources (0)"_s);
        // The list and the totals change only after the first load. The new row and the 7 articles
        // can appear only if the add makes the screen load them again.
        m_backend->results.insert(u"list_sources"_s, list({source}));
        m_backend->results.insert(u"get_source_status"_s,
                                  json(R"({"total_sources": 1, "total_articles": 7, "total_chunks": 9,
                                           "categories": ["custom"]})"));
        if (how == u"url"_s) {
            auto *field = view->findChild<QLineEdit *>(u"urlInput"_s);
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClicks(field, u"https://p.example/story"_s);
            QTest::mouseClick(button(view.get(), u"Add URL"_s), Qt::LeftButton);
        } else {
            QTest::mouseClick(button(view.get(), u"Paste Text"_s), Qt::LeftButton);
            PasteTextSheet *sheet = view->pasteSheet();
            QTRY_VERIFY(sheet->isVisible());
            QTest::keyClicks(sheet->textEditor(), u"A line of text"_s);
            QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(view->successMessage().value_or(QString()), success);
        QCOMPARE(lineText(view.get(), u"successLine"_s), success);
        QCOMPARE(title->text(), u"Active Sources (1)"_s);
        SourceListView *list = view->sourceList();
        QVERIFY(list->isVisible());
        QCOMPARE(list->model()->rowCount(), 1);
        // The ready line counts total_articles from the status (7), not the added source's own
        // count, which is 1 in the page row.
        QCOMPARE(view->findChild<QLabel *>(u"readyLine"_s)->text(), u"7 articles ready for songwriting"_s);
    }

    void pasteText()
    {
        m_backend->results.insert(
            u"add_text_article"_s,
            json(R"({"id": "a1", "source_id": "s1", "title": "Pasted Text", "fetched_at": "2024-03-01T08:00:00",
                     "category": "custom", "source_name": "Pasted", "word_count": 2})"));
        // The first add fails with a timeout. The failure is cleared further down so that the
        // second add succeeds.
        m_backend->failures.insert(u"add_text_article"_s, RPCClientError::Case::timeout);
        auto view = makeView();
        button(view.get(), u"Paste Text"_s)->click();
        PasteTextSheet *sheet = view->pasteSheet();
        QTRY_VERIFY(sheet->isVisible());
        QPushButton *add = TestKit::findByAccessibleName<QPushButton>(sheet, u"Add text"_s);
        sheet->titleField()->setText(u"Title only"_s);
        // A title alone is not enough; Add needs text content.
        QVERIFY(!add->isEnabled());
        sheet->titleField()->clear();
        sheet->textEditor()->setPlainText(u"A line of text"_s);
        QVERIFY(add->isEnabled());

        // A failure keeps the sheet with its contents and is said in the sheet, not in the
        // Quick Add box behind it.
        m_backend->held.insert(u"add_text_article"_s);
        add->click();
        QVERIFY(!add->isEnabled()); // no second submit while it runs
        m_backend->held.clear();
        FailureNotice *failure = sheet->failureNotice();
        QTRY_VERIFY(failure->isVisible());
        // A timeout reads "Backend request timed out." in the sheet's own notice, while the
        // screen's error stays unset.
        QCOMPARE(failure->text(), u"Backend request timed out."_s);
        QVERIFY(!view->error());
        // The sheet grows to hold the message: nothing in it overlaps.
        const auto place = [sheet](QWidget *w) { return QRect(w->mapTo(sheet, QPoint()), w->size()); };
        // QTRY, because the sheet takes its new size only after the notice appears. None of
        // editor, notice, picker and Add may overlap, and Add must lie inside the sheet.
        QTRY_VERIFY(!place(sheet->textEditor()).intersects(place(sheet->categoryPicker())));
        QVERIFY(!place(failure).intersects(place(sheet->categoryPicker())));
        QVERIFY(!place(failure).intersects(place(add)));
        QVERIFY(sheet->rect().contains(place(add)));
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->text(), u"A line of text"_s);
        QVERIFY(add->isEnabled());

        // Cancel keeps the texts for the next opening.
        TestKit::findByAccessibleName<QPushButton>(sheet, u"Cancel"_s)->click();
        QVERIFY(!sheet->isVisible());
        button(view.get(), u"Paste Text"_s)->click();
        QTRY_VERIFY(sheet->isVisible());
        // The text typed before Cancel is still there when the sheet opens again.
        QCOMPARE(sheet->text(), u"A line of text"_s);

        // A success closes the sheet, empties it and clears the box's old error.
        m_backend->failures.clear();
        sheet->categoryPicker()->setCurrentIndex(sheet->categoryPicker()->findData(u"culture"_s));
        add->click();
        QTRY_VERIFY(view->successMessage().has_value());
        QCOMPARE(*view->successMessage(), u"Text added successfully"_s);
        QVERIFY(!view->error());
        QCOMPARE(lineText(view.get(), u"errorLine"_s), QString());
        QVERIFY(!sheet->isVisible());
        QVERIFY(sheet->text().isEmpty());
        QVERIFY(sheet->title().isEmpty());
        // After a success the text and title are emptied, but the chosen category stays for the
        // next text.
        QCOMPARE(sheet->category(), u"culture"_s);
        const auto calls = callsOf(u"add_text_article"_s);
        QCOMPARE(calls.size(), 2);
        // Two calls were made: the one that timed out and this one. The title left empty is sent
        // as "Pasted Text".
        QCOMPARE(paramsOf(calls.last()),
                 (QJsonObject{
                     {u"text"_s, u"A line of text"_s}, {u"title"_s, u"Pasted Text"_s}, {u"category"_s, u"culture"_s}}));
    }

    // The sheet by keyboard alone: Tab and Ctrl+Tab leave "Text content" for the next field
    // instead of typing a tab, Shift+Tab goes back, and Add is reached forwards.
    void pasteTextByKeyboard_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Tab") << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("Ctrl+Tab") << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    // A pasted text longer than the backend takes is said in the sheet, in words, before it is
    // sent: its length and the limit, counted in characters (an emoji is one); Add stays off.
    void pastedTextOverTheLimitIsSaidBeforeSending()
    {
        TestKit::FailureProbe probe;
        auto view = makeView();
        QTest::mouseClick(button(view.get(), u"Paste Text"_s), Qt::LeftButton);
        PasteTextSheet *sheet = view->pasteSheet();
        QTRY_VERIFY(sheet->isVisible());
        sheet->activateWindow();
        QTRY_VERIFY(sheet->isActiveWindow());
        QPushButton *add = sheet->addButton();
        // Pastes through the clipboard with Ctrl+A then Ctrl+V, which replaces the editor's whole
        // content each time.
        const auto paste = [&](const QString &text) {
            QGuiApplication::clipboard()->setText(text);
            sheet->textEditor()->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(sheet->textEditor(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(sheet->textEditor(), Qt::Key_V, Qt::ControlModifier);
        };
        // Short lines, as pasted prose has: 100 characters each with the line break.
        const QString line = QString(99, u'a') + u'\n';
        // 20,303 lines of 100 characters make 2,030,300; adding 40 gives 2,030,340, which is
        // 30,340 over the 2,000,000 limit.
        paste(line.repeated(20'303) + QString(40, u'a'));
        QCOMPARE(sheet->text().size(), 2'030'340);
        FailureNotice *notice = sheet->failureNotice();
        QCOMPARE(notice->text(),
                 u"This text is 2,030,340 characters long; the limit is 2,000,000 characters. Shorten it to add it."_s);
        QTRY_VERIFY2(probe.faults(notice).isEmpty(), qPrintable(probe.faults(notice).join(u"; "_s)));
        QVERIFY(!add->isEnabled());
        // Neither Ctrl+Return nor a click on the disabled Add sends the over-long text, so no
        // add_text_article call appears.
        QTest::keyClick(sheet->textEditor(), Qt::Key_Return, Qt::ControlModifier);
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(!m_backend->methods().contains(u"add_text_article"_s));

        // At the limit, counted in characters: 1,999,999 and one emoji (two UTF-16 units).
        paste(line.repeated(19'999) + QString(99, u'b') + u"\U0001F3B8"_s);
        QVERIFY(!notice->isVisible());
        QVERIFY(add->isEnabled());
        // 20,000 lines make 2,000,000 characters, and the emoji adds one more: 2,000,001, over the
        // limit by one.
        paste(line.repeated(20'000) + u"\U0001F3B8"_s);
        QCOMPARE(notice->text(),
                 u"This text is 2,000,001 characters long; the limit is 2,000,000 characters. Shorten it to add it."_s);
        QVERIFY(!add->isEnabled());
    }

    void pasteTextByKeyboard()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        auto view = makeView();
        QTest::mouseClick(button(view.get(), u"Paste Text"_s), Qt::LeftButton);
        PasteTextSheet *sheet = view->pasteSheet();
        QTRY_VERIFY(sheet->isVisible());
        sheet->activateWindow();
        QTRY_VERIFY(sheet->isActiveWindow());
        sheet->titleField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(QApplication::focusWidget(), u"Notes"_s);
        QCOMPARE(sheet->title(), u"Notes"_s);
        // From the title field, Tab moves to the text editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() == sheet->textEditor(),
                 QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        QTest::keyClicks(QApplication::focusWidget(), u"Some words"_s);
        // Plain Tab in one row and Ctrl+Tab in the other leave the editor for the category picker
        // without inserting a tab, so the text is unchanged.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QCOMPARE(sheet->text(), u"Some words"_s);
        QCOMPARE(QApplication::focusWidget(), sheet->categoryPicker());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), sheet->textEditor());
        // Shift+Tab, with Ctrl added in the Ctrl+Tab row, goes back from the editor to the title.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, modifiers | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), sheet->titleField());
        QCOMPARE(sheet->text(), u"Some words"_s);
        // Going forwards from the title: editor, picker, then Cancel on the third Tab and Add on
        // the fourth.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name),
                 u"Cancel"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sheet->addButton());
    }

    void rowsShowTheirSources()
    {
        // Five sources: a fetched feed, a page, an unknown disabled type with no address, a feed
        // never fetched, and a feed whose stored time ends in "Z".
        m_backend->results.insert(
            u"list_sources"_s,
            list({sourceJson(u"s1"_s, u"rss"_s, u"Morning Feed"_s, u"https://m.example/rss"_s, u"world"_s, true,
                             u"2024-03-01T08:00:00"_s, 4),
                  sourceJson(u"s2"_s, u"url"_s, u"A Page"_s, u"https://p.example"_s, u"tech"_s, true,
                             u"2024-03-01T08:00:00"_s, 1),
                  sourceJson(u"s3"_s, u"podcast"_s, u"Odd One"_s, QString(), u"science fiction"_s, false),
                  sourceJson(u"s4"_s, u"rss"_s, u"Never Fetched"_s, u"https://n.example/rss"_s, u"tech"_s, true),
                  sourceJson(u"s5"_s, u"rss"_s, u"Zoned"_s, u"https://z.example/rss"_s, u"tech"_s, true,
                             u"2024-03-01T08:00:00Z"_s)}));
        auto view = makeView();
        SourceListView *list = view->sourceList();
        QTRY_COMPARE(list->model()->rowCount(), 5);
        QCOMPARE(view->findChild<QLabel *>(u"activeSourcesTitle"_s)->text(), u"Active Sources (5)"_s);
        QVERIFY(button(view.get(), u"Refresh All Sources"_s));
        const QStringList labels = {
            u"Morning Feed, rss, world, 4 articles, enabled"_s, u"A Page, url, tech, 1 articles, enabled"_s,
            u"Odd One, podcast, science fiction, 0 articles, disabled"_s,
            u"Never Fetched, rss, tech, 0 articles, enabled"_s, u"Zoned, rss, tech, 0 articles, enabled"_s};
        // Each row's display text is the accessibility label built from its record.
        for (int row = 0; row < labels.size(); ++row)
            QCOMPARE(list->model()->index(row, 0).data().toString(), labels.at(row));

        SourceRowDelegate *delegate = list->rowDelegate();
        // The delegate's clock is fixed at 11:00 UTC so that relative times are stable: stored
        // 08:00 reads "3 hours ago".
        delegate->setClock([] { return QDateTime(QDate(2024, 3, 1), QTime(11, 0), Qt::UTC); });
        const auto fetched = [&](int row) {
            return delegate->lastFetchedText(
                *RecordListModel<ContentSourceInfo>::recordOf(list->model()->index(row, 0)));
        };
        QCOMPARE(fetched(0), u"3 hours ago"_s);
        QCOMPARE(fetched(1), QString()); // pages show no last-fetched text
        // The podcast row shows no text either. The never-fetched feed says "Never", and the zoned
        // time, which is not read, says "?".
        QCOMPARE(fetched(2), QString());
        QCOMPARE(fetched(3), u"Never"_s);
        QCOMPARE(fetched(4), u"?"_s);
        // The list is as tall as its rows.
        QCOMPARE(list->height(), 5 * list->sizeHintForRow(0));
        // Grabbing paints every row, which runs the delegate's painting for each kind of source.
        list->grab(); // paints every row
    }

    // Rows fit the list as first shown, where the pane has a scroll bar: every row and its
    // buttons inside the list, the Remove button whole.
    void rowsFitTheListAsFirstShown()
    {
        // 24 sources in a 640-pixel-high window make the pane need a vertical scroll bar.
        QStringList sources;
        for (int i = 0; i < 24; ++i)
            sources.append(sourceJson(u"s%1"_s.arg(i), u"rss"_s, u"Feed %1"_s.arg(i), u"https://f%1.example/rss"_s.arg(i),
                                      u"world"_s, true));
        m_backend->results.insert(u"list_sources"_s, list(sources));
        auto view = std::make_unique<SourcesView>(m_backend.get());
        view->resize(900, 640);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        SourceListView *list = view->sourceList();
        QTRY_COMPARE(list->model()->rowCount(), 24);
        auto *pane = view->findChild<QScrollArea *>(u"sourcesPane"_s);
        QTRY_VERIFY(pane->verticalScrollBar()->isVisible());
        // Lets the layout that follows the scroll bar's appearance run before anything is
        // measured.
        QTest::qWait(0);
        // Checks the first and the last row (0 and 23). Each row's right edge must lie inside the
        // list's viewport, which the scroll bar narrows.
        for (int row = 0; row < 24; row += 23)
            QVERIFY2(list->visualRect(list->model()->index(row, 0)).right() < list->viewport()->width(),
                     qPrintable(QString::number(list->visualRect(list->model()->index(row, 0)).right()) + u" / "_s
                                + QString::number(list->viewport()->width())));
        hover(list, 0);
        auto *remove = TestKit::findShownByAccessibleName<QToolButton>(list->parentWidget(), u"Remove source"_s);
        QVERIFY(remove);
        // The Remove button's rectangle, mapped into the pane's viewport, must lie wholly inside
        // it.
        const QRect onPane(remove->mapTo(pane->viewport(), QPoint(0, 0)), remove->size());
        QVERIFY2(pane->viewport()->rect().contains(onPane), qPrintable(QString::number(onPane.right())));
    }

    void hoverActions()
    {
        m_backend->results.insert(
            u"list_sources"_s,
            list({sourceJson(u"s1"_s, u"rss"_s, u"Morning Feed"_s, u"https://m.example/rss"_s, u"world"_s, true),
                  sourceJson(u"s2"_s, u"text"_s, u"Notes"_s, QString(), u"custom"_s, false)}));
        m_backend->results.insert(
            u"update_source"_s,
            json(sourceJson(u"s1"_s, u"rss"_s, u"Morning Feed"_s, u"https://m.example/rss"_s, u"world"_s, false)
                     .toUtf8()));
        m_backend->results.insert(u"remove_source"_s, json(R"({"removed": true})"));
        auto view = makeView();
        SourceListView *list = view->sourceList();
        QTRY_COMPARE(list->model()->rowCount(), 2);
        // No row is hovered yet, so the action buttons are hidden.
        QVERIFY(!list->actions()->isVisible());

        hover(list, 0);
        QVERIFY(list->actions()->isVisible());
        QToolButton *toggle = TestKit::findShownByAccessibleName<QToolButton>(list->parentWidget(), u"Disable source"_s);
        QVERIFY(toggle);
        QCOMPARE(toggle->accessibleDescription(), u"Pause fetching from this source"_s);
        QCOMPARE(toggle->toolTip(), u"Pause fetching new articles from this source"_s);
        QCOMPARE(toggle->property("symbol").toString(), u"pause.circle"_s);
        QToolButton *edit = TestKit::findShownByAccessibleName<QToolButton>(list->parentWidget(), u"Edit source"_s);
        QCOMPARE(edit->toolTip(), u"Edit source name, category, and settings"_s);
        QToolButton *remove = TestKit::findShownByAccessibleName<QToolButton>(list->parentWidget(), u"Remove source"_s);
        QCOMPARE(remove->toolTip(), u"Permanently remove this source and all its articles"_s);

        // Pause sends only the id and the new flag; twice before the reload sends it twice.
        toggle->click();
        toggle->click();
        QTRY_COMPARE(callsOf(u"update_source"_s).size(), 2);
        for (const auto &call : callsOf(u"update_source"_s)) {
            QCOMPARE(paramsOf(call), (QJsonObject{{u"source_id"_s, u"s1"_s}, {u"enabled"_s, false}}));
            // Each row update uses a 10-second timeout.
            QCOMPARE(call.timeout, 10.0);
        }

        // A failed pause or resume is said beside the list, naming the source; not in Quick Add.
        auto *rowFailure = view->findChild<FailureNotice *>(u"sourceFailure"_s);
        m_backend->failures.insert(u"update_source"_s, RPCClientError::Case::serverError);
        hover(list, 1);
        toggle = TestKit::findShownByAccessibleName<QToolButton>(list->parentWidget(), u"Enable source"_s);
        QVERIFY(toggle);
        QCOMPARE(toggle->property("symbol").toString(), u"play.circle"_s);
        QCOMPARE(toggle->toolTip(), u"Resume fetching articles from this source"_s);
        toggle->click();
        // The row failure names the action and the source: resuming Notes, the disabled second
        // row.
        QTRY_COMPARE(rowFailure->text(), u"Could not resume Notes: "_s + serverErrorText());
        QVERIFY(rowFailure->isVisible());
        // Row failures never reach the box's error line.
        QCOMPARE(view->error(), std::nullopt);
        QCOMPARE(paramsOf(callsOf(u"update_source"_s).last()),
                 (QJsonObject{{u"source_id"_s, u"s2"_s}, {u"enabled"_s, true}}));

        // Remove asks nothing; a refusal leaves the row and says why.
        m_backend->failures.insert(u"remove_source"_s, RPCClientError::Case::serverError);
        // Counting all calls shows that Remove sends exactly one call: no confirmation and no
        // reload after the refusal.
        const qsizetype before = m_backend->calls.size();
        remove = TestKit::findShownByAccessibleName<QToolButton>(list->parentWidget(), u"Remove source"_s);
        remove->click();
        QTRY_COMPARE(callsOf(u"remove_source"_s).size(), 1);
        QCOMPARE(paramsOf(callsOf(u"remove_source"_s).first()), (QJsonObject{{u"source_id"_s, u"s2"_s}}));
        QCOMPARE(m_backend->calls.size(), before + 1);
        // The refused removal leaves both rows in place.
        QCOMPARE(list->model()->rowCount(), 2);
        QTRY_COMPARE(rowFailure->text(), u"Could not remove Notes: "_s + serverErrorText());
        // The next success of a row clears it.
        m_backend->failures.clear();
        hover(list, 0);
        TestKit::findShownByAccessibleName<QToolButton>(list->parentWidget(), u"Disable source"_s)->click();
        // A later successful pause, even on another row, hides the earlier row failure.
        QTRY_VERIFY(!rowFailure->isVisible());

        // Leaving the list hides the buttons.
        QTest::mouseMove(view.get(), QPoint(1, 1));
        // Moving to the window's corner leaves the list: no row is hovered and the buttons hide.
        QTRY_COMPARE(list->hoveredRow(), -1);
        QTRY_VERIFY(!list->actions()->isVisible());
    }

    // From the row onto its buttons the pointer keeps them, and the first click on one acts;
    // off the buttons and the rows they go.
    void rowButtonsStayUnderThePointer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("method");
        QTest::newRow("pause") << u"Disable source"_s << u"update_source"_s;
        // Edit sends no call, so its row checks the sheet instead.
        QTest::newRow("edit") << u"Edit source"_s << QString();
        QTest::newRow("remove") << u"Remove source"_s << u"remove_source"_s;
    }
    void rowButtonsStayUnderThePointer()
    {
        QFETCH(QString, name);
        QFETCH(QString, method);
        m_backend->results.insert(
            u"list_sources"_s,
            list({sourceJson(u"s1"_s, u"rss"_s, u"Morning Feed"_s, u"https://m.example/rss"_s, u"world"_s, true),
                  sourceJson(u"s2"_s, u"rss"_s, u"Dead Feed"_s, u"https://d.example/rss"_s, u"world"_s, true)}));
        m_backend->results.insert(
            u"update_source"_s,
            json(sourceJson(u"s2"_s, u"rss"_s, u"Dead Feed"_s, u"https://d.example/rss"_s, u"world"_s, false).toUtf8()));
        m_backend->results.insert(u"remove_source"_s, json(R"({"removed": true})"));
        auto view = makeView();
        SourceListView *list = view->sourceList();
        QTRY_COMPARE(list->model()->rowCount(), 2);
        hover(list, 1);
        QTRY_VERIFY(list->actions()->isVisible());
        auto *target = TestKit::findShownByAccessibleName<QToolButton>(list->parentWidget(), name);
        QVERIFY(target);

        // Along the row towards the button, then onto it.
        const QPoint onButton = list->viewport()->mapFromGlobal(target->mapToGlobal(target->rect().center()));
        const QPoint beside = onButton - QPoint(target->width() * 3, 0);
        QTest::mouseMove(list->viewport(), beside);
        QTest::mouseMove(target, target->rect().center());
        QTRY_VERIFY(list->actions()->isVisible());
        QVERIFY(target->isVisible());
        // While the pointer is on one of the buttons, they stay shown for row 1.
        QCOMPARE(list->actionRow(), 1);

        const qsizetype before = m_backend->calls.size();
        // The first click must act. Its call, carrying source id s2, shows it acted for the
        // hovered row.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        if (method.isEmpty()) {
            QTRY_VERIFY(view->editSheet() && view->editSheet()->isVisible());
            QCOMPARE(view->editSheet()->findChild<QLineEdit *>()->text(), u"Dead Feed"_s);
            view->editSheet()->close();
        } else {
            QTRY_VERIFY(m_backend->calls.size() > before);
            QCOMPARE(m_backend->calls.at(before).method, method);
            QCOMPARE(paramsOf(m_backend->calls.at(before)).value(u"source_id"_s).toString(), u"s2"_s);
        }

        // Off the buttons, away from the list: they go.
        QTest::mouseMove(view.get(), QPoint(1, 1));
        QTRY_VERIFY(!list->actions()->isVisible());
        QCOMPARE(list->hoveredRow(), -1);
    }

    void editSheet_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("fails");
        QTest::newRow("feed saved") << u"rss"_s << false;
        QTest::newRow("page saved") << u"url"_s << false;
        QTest::newRow("feed refused") << u"rss"_s << true;
    }

    void editSheet()
    {
        QFETCH(QString, type);
        QFETCH(bool, fails);
        // The stored source is disabled, has 3 articles, category "odd" and a 7-minute interval.
        m_backend->results.insert(u"list_sources"_s,
                                  list({sourceJson(u"s1"_s, type, u"Morning Feed"_s, u"https://m.example/rss"_s,
                                                   u"odd"_s, false, QString(), 3, 7)}));
        m_backend->results.insert(
            u"update_source"_s,
            json(sourceJson(u"s1"_s, type, u"Evening"_s, u"https://m.example/rss"_s, u"odd"_s, true).toUtf8()));
        if (fails)
            m_backend->failures.insert(u"update_source"_s, RPCClientError::Case::serverError);
        auto view = makeView();
        SourceListView *list = view->sourceList();
        QTRY_COMPARE(list->model()->rowCount(), 1);
        hover(list, 0);
        QToolButton *edit = TestKit::findShownByAccessibleName<QToolButton>(list->parentWidget(), u"Edit source"_s);
        QVERIFY(edit);
        edit->click();
        EditSourceSheet *sheet = view->editSheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(view->editingSource()->id, u"s1"_s);

        // The record's values; a category that is not a choice shows none and is kept.
        auto *name = sheet->findChild<QLineEdit *>();
        QCOMPARE(name->text(), u"Morning Feed"_s);
        QCOMPARE(name->placeholderText(), u"Source name"_s);
        // "odd" is not one of the six choices, so the picker shows no item (index -1), and the
        // save below sends the stored category back unchanged.
        QCOMPARE(sheet->findChild<QComboBox *>()->currentIndex(), -1);
        QCOMPARE(sheet->findChild<QComboBox *>()->count(), 6);
        QCOMPARE(sheet->findChild<QComboBox *>()->itemText(3), u"Business"_s);
        auto *stepper = sheet->findChild<QSpinBox *>();
        // Only feeds get a refresh-interval stepper.
        QCOMPARE(stepper != nullptr, type == u"rss"_s);
        auto *enabled = TestKit::findByAccessibleName<QCheckBox>(sheet, u"Source enabled"_s);
        QCOMPARE(enabled->accessibleDescription(), u"Toggle whether this source is active"_s);
        QVERIFY(!enabled->isChecked());
        QPushButton *save = TestKit::findByAccessibleName<QPushButton>(sheet, u"Save source changes"_s);
        name->clear();
        // An empty name disables Save.
        QVERIFY(!save->isEnabled());
        name->setText(u"Evening"_s);
        QVERIFY(save->isEnabled());
        enabled->setChecked(true);

        // The spy counts the end of a save, whether it succeeded or failed.
        QSignalSpy finished(sheet, &EditSourceSheet::saveFinished);
        m_backend->held.insert(u"update_source"_s);
        save->click();
        // While the held save runs, Save is disabled and the sheet reports that it is saving.
        QVERIFY(!save->isEnabled());
        QVERIFY(sheet->isSaving());
        m_backend->held.clear();
        QTRY_COMPARE(finished.size(), 1);
        // value(0) gives a default call when none was made, so the comparison below fails instead
        // of reading past the list.
        const auto call = callsOf(u"update_source"_s).value(0);
        // All four values, the interval as stored (7) while the stepper was not moved.
        QCOMPARE(paramsOf(call),
                 (QJsonObject{{u"source_id"_s, u"s1"_s},
                              {u"name"_s, u"Evening"_s},
                              {u"category"_s, u"odd"_s},
                              {u"refresh_interval"_s, 7},
                              {u"enabled"_s, true}}));
        if (fails) {
            // The sheet stays open with the edits and the failure.
            QVERIFY(view->editSheet());
            QVERIFY(sheet->isVisible());
            QCOMPARE(sheet->errorText(), serverErrorText());
            QCOMPARE(name->text(), u"Evening"_s);
            // Save is enabled again so the edits can be sent again.
            QVERIFY(save->isEnabled());
            // Cancel closes at once and sends nothing.
            TestKit::findByAccessibleName<QPushButton>(sheet, u"Cancel editing"_s)->click();
            // Cancel closes the sheet without a second update call.
            QTRY_VERIFY(!view->editSheet());
            QCOMPARE(callsOf(u"update_source"_s).size(), 1);
        } else {
            QTRY_VERIFY(!view->editSheet());
            // A successful save closes the sheet and reloads the list.
            QCOMPARE(m_backend->methods().last(), u"list_sources"_s);
        }
    }

    void stepperMovesFromTheStoredValue()
    {
        m_backend->results.insert(u"list_sources"_s,
                                  list({sourceJson(u"s1"_s, u"rss"_s, u"Feed"_s, u"https://m.example/rss"_s, u"tech"_s,
                                                   true, QString(), 0, 3000)}));
        m_backend->results.insert(
            u"update_source"_s,
            json(sourceJson(u"s1"_s, u"rss"_s, u"Feed"_s, u"https://m.example/rss"_s, u"tech"_s, true).toUtf8()));
        auto view = makeView();
        QTRY_COMPARE(view->sourceList()->model()->rowCount(), 1);
        view->editSource(m_backend->contentSources().first());
        EditSourceSheet *sheet = view->editSheet();
        auto *stepper = sheet->findChild<QSpinBox *>();
        // The stored 3000 minutes show as 1440 on the stepper.
        QCOMPARE(stepper->value(), 1440);
        QCOMPARE(stepper->suffix(), u" min"_s);
        // One step down from 1440 gives 1435. Once moved, the stepper's value is what gets sent,
        // unlike the unmoved 7 in editSheet.
        stepper->stepDown();
        // "tech" is one of the choices, so the picker shows it capitalized.
        QCOMPARE(sheet->findChild<QComboBox *>()->currentText(), u"Tech"_s);
        sheet->save();
        QTRY_COMPARE(callsOf(u"update_source"_s).size(), 1);
        QCOMPARE(paramsOf(callsOf(u"update_source"_s).first()).value(u"refresh_interval"_s).toInt(), 1435);
    }

    void defaultFeedChips()
    {
        // An existing url source has the Tech Daily feed's address, so that chip counts as added.
        m_backend->results.insert(
            u"list_sources"_s,
            list({sourceJson(u"s1"_s, u"url"_s, u"Tech"_s, u"https://tech.example/rss"_s, u"tech"_s, true)}));
        auto view = makeView();
        QTRY_VERIFY(view->findChild<QGroupBox *>(u"defaultFeeds"_s)->isVisibleTo(view.get()));
        // Rows in code-point order of the keys, labelled capitalized; an empty category has no chips.
        QStringList rows;
        QStringList labels;
        for (QWidget *row : view->findChildren<QWidget *>()) {
            if (row->objectName().startsWith(u"feedRow:"_s)) {
                // Row object names are "feedRow:" followed by the category key; mid(8) drops the
                // eight-character prefix.
                rows.append(row->objectName().mid(8));
                labels.append(row->findChild<QLabel *>()->text());
            }
        }
        // business has no feeds yet still gets a row and a label. The rows follow the code-point
        // order of the keys.
        QCOMPARE(rows, (QStringList{u"business"_s, u"science"_s, u"tech"_s, u"world"_s}));
        QCOMPARE(labels, (QStringList{u"Business:"_s, u"Science:"_s, u"Tech:"_s, u"World:"_s}));

        const auto symbol = [](QToolButton *chip) { return chip->property("symbol").toString(); };
        QToolButton *tech = chips(view.get(), u"Tech Daily"_s).value(0);
        QCOMPARE(symbol(tech), u"checkmark.circle.fill"_s);
        // An added chip shows the filled check mark and cannot be pressed.
        QVERIFY(!tech->isEnabled());
        QToolButton *shared = chips(view.get(), u"Shared"_s).value(0);
        QToolButton *sharedScience = chips(view.get(), u"Shared Science"_s).value(0);
        QCOMPARE(symbol(shared), u"square"_s);
        // With nothing selected, the Add button is not shown.
        QVERIFY(!button(view.get(), u"Add 1 selected feeds"_s));

        // One address ticks both of its chips; pressing again unticks them.
        shared->click();
        QCOMPARE(symbol(shared), u"checkmark.square.fill"_s);
        QCOMPARE(symbol(sharedScience), u"checkmark.square.fill"_s);
        QPushButton *add = button(view.get(), u"Add 1 selected feeds"_s);
        QVERIFY(add);
        // The accessible name counts selected addresses, 1 here for both ticked chips. The visible
        // text is the shorter "Add 1 Selected".
        QCOMPARE(add->text(), u"Add 1 Selected"_s);
        QCOMPARE(add->accessibleDescription(), u"Add the selected default feeds as content sources"_s);
        // Pressing the other chip of the same address deselects it. The empty selection then hides
        // the button.
        sharedScience->click();
        QCOMPARE(symbol(shared), u"square"_s);
        QVERIFY(view->selectedDefaultFeeds().isEmpty());
        QVERIFY(!add->isVisibleTo(view.get()));
    }

    void addSelectedFeeds_data()
    {
        QTest::addColumn<bool>("addFails");
        QTest::newRow("all added") << false;
        QTest::newRow("adds refused") << true;
    }

    void addSelectedFeeds()
    {
        QFETCH(bool, addFails);
        m_backend->results.insert(
            u"add_source"_s,
            json(sourceJson(u"n1"_s, u"rss"_s, u"New"_s, u"https://x.example"_s, u"tech"_s, true).toUtf8()));
        // The refresh after the pass reports counts per source: 2 and 3 give the 5 in the success
        // message, and the non-numeric "note" adds nothing.
        m_backend->results.insert(u"refresh_all_sources"_s, json(R"({"s1": 2, "s2": 3, "note": "x"})"));
        if (addFails)
            m_backend->failures.insert(u"add_source"_s, RPCClientError::Case::serverError);
        auto view = makeView();
        QTRY_VERIFY(!chips(view.get(), u"Shared"_s).isEmpty());
        // An earlier error is cleared when the pass starts.
        view->findChild<QLineEdit *>(u"urlInput"_s)->setText(u"ftp://x"_s);
        // A refused ftp address sets the box error before the pass starts.
        view->addURL();
        QVERIFY(view->error());
        chips(view.get(), u"Shared"_s).first()->click();
        chips(view.get(), u"World Wire"_s).first()->click();
        // Two addresses are selected, so the name says 2 even though three adds will be sent.
        QPushButton *add = button(view.get(), u"Add 2 selected feeds"_s);
        QVERIFY(add);
        m_backend->held.insert(u"add_source"_s);
        const qsizetype before = m_backend->calls.size();
        add->click();
        // Starting the pass cleared the earlier error.
        QVERIFY(view->isAddingFeeds());
        QVERIFY(!add->isEnabled()); // no second pass while one runs
        QVERIFY(!view->error());
        // A second click during the pass. The list built below has three adds, not six, so it was
        // ignored.
        add->click();
        m_backend->held.clear();
        QTRY_VERIFY(!view->isAddingFeeds());
        // The pass ends with a refresh of all sources, which is waited for here.
        QTRY_VERIFY(!view->isRefreshing());

        QStringList sent;
        for (const auto &call : m_backend->calls.mid(before)) {
            if (call.method != u"add_source"_s)
                continue;
            const QJsonObject p = paramsOf(call);
            QCOMPARE(p.value(u"type"_s).toString(), u"rss"_s);
            // Every add is a feed with a 60-minute interval and a 30-second timeout.
            QCOMPARE(p.value(u"refresh_interval"_s).toInt(), 60);
            QCOMPARE(call.timeout, 30.0);
            sent.append(p.value(u"url"_s).toString() + u' ' + p.value(u"name"_s).toString() + u' '
                        + p.value(u"category"_s).toString());
        }
        // The shared address is added once per category that lists it, in category order (science,
        // tech, world), under the name it has in that category.
        QCOMPARE(sent,
                 (QStringList{u"https://shared.example/rss Shared Science science"_s,
                              u"https://shared.example/rss Shared tech"_s,
                              u"https://world.example/rss World Wire world"_s}));
        // One refresh follows the pass, also when every add failed.
        QCOMPARE(callsOf(u"refresh_all_sources"_s).size(), 1);
        QVERIFY(view->selectedDefaultFeeds().isEmpty());
        QVERIFY(!add->isVisibleTo(view.get()));
        // The count fetched shows in green only when every feed was added: never beside a failure.
        QCOMPARE(view->successMessage().value_or(QString()), addFails ? QString() : u"5 new articles fetched"_s);
        // A feed that could not be added is named in the Default Feeds box, beside its button.
        QCOMPARE(view->error(), std::nullopt);
        auto *feedsFailure = view->findChild<FailureNotice *>(u"feedsFailure"_s);
        QCOMPARE(feedsFailure->isVisibleTo(view.get()), addFails);
        // One line per failed add, in send order, each with the backend's text.
        if (addFails)
            QCOMPARE(feedsFailure->text(), u"Could not add Shared Science: %1\nCould not add Shared: %1\n"
                                           u"Could not add World Wire: %1"_s.arg(serverErrorText()));
    }

    void refreshAllAndTotals()
    {
        m_backend->results.insert(
            u"list_sources"_s,
            list({sourceJson(u"s1"_s, u"rss"_s, u"Feed"_s, u"https://m.example/rss"_s, u"tech"_s, true)}));
        m_backend->results.insert(u"refresh_all_sources"_s, json(R"({"s1": 1})"));
        m_backend->results.insert(u"get_source_status"_s,
                                  json(R"({"total_sources": 1, "total_articles": 1, "total_chunks": 12,
                                           "categories": ["tech"]})"));
        auto view = makeView();
        QTRY_VERIFY(view->findChild<QGroupBox *>(u"stats"_s)->isVisibleTo(view.get()));
        // The totals line uses total_articles and the number of categories; chunks and the
        // category names have lines of their own.
        QCOMPARE(view->findChild<QLabel *>(u"statsTotals"_s)->text(), u"1 articles across 1 categories"_s);
        QCOMPARE(view->findChild<QLabel *>(u"statsChunks"_s)->text(), u"12 indexed chunks"_s);
        QCOMPARE(view->findChild<QLabel *>(u"statsCategories"_s)->text(), u"Categories: tech"_s);
        QCOMPARE(view->findChild<QLabel *>(u"readyLine"_s)->text(), u"1 articles ready for songwriting"_s);

        QPushButton *refresh = button(view.get(), u"Refresh All Sources"_s);
        QCOMPARE(refresh->accessibleDescription(), u"Fetch new articles from all active sources"_s);
        m_backend->held.insert(u"refresh_all_sources"_s);
        refresh->click();
        // While the refresh runs, Refresh is disabled and the right pane shows its busy page.
        QVERIFY(!refresh->isEnabled());
        QVERIFY(view->isRefreshing());
        QCOMPARE(view->findChild<QStackedWidget *>(u"rightPanel"_s)->currentIndex(), 1);
        // An address can be added meanwhile: its own busy flag.
        QVERIFY(!view->isAdding());
        m_backend->held.clear();
        QTRY_VERIFY(!view->isRefreshing());
        QVERIFY(refresh->isEnabled());
        QCOMPARE(*view->successMessage(), u"1 new articles fetched"_s);
        // Refresh All is given 600 seconds.
        QCOMPARE(callsOf(u"refresh_all_sources"_s).first().timeout, 600.0);

        // A result that is not an object fails with the bridge's text; the earlier count goes.
        m_backend->results.insert(u"refresh_all_sources"_s, json("[1, 2]"));
        refresh->click();
        QTRY_VERIFY(view->error().has_value());
        QCOMPARE(*view->error(), u"Invalid response from backend."_s);
        // The earlier "1 new articles fetched" goes when the failure is shown.
        QVERIFY(!view->successMessage());
        QCOMPARE(lineText(view.get(), u"successLine"_s), QString());
    }

    // A failed Quick Add, then a Paste Text that works: the red line goes.
    void successClearsTheBoxError()
    {
        m_backend->failures.insert(u"add_url_article"_s, RPCClientError::Case::serverError);
        m_backend->results.insert(
            u"add_text_article"_s,
            json(R"({"id": "a1", "source_id": "s1", "title": "Notes", "fetched_at": "2024-03-01T08:00:00",
                     "category": "custom", "source_name": "Pasted", "word_count": 2})"));
        auto view = makeView();
        auto *field = view->findChild<QLineEdit *>(u"urlInput"_s);
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, u"https://example.com/a"_s);
        QTest::mouseClick(button(view.get(), u"Add URL"_s), Qt::LeftButton);
        // The failed add leaves the server error on the red line.
        QTRY_COMPARE(lineText(view.get(), u"errorLine"_s), serverErrorText());

        QTest::mouseClick(button(view.get(), u"Paste Text"_s), Qt::LeftButton);
        PasteTextSheet *sheet = view->pasteSheet();
        QTRY_VERIFY(sheet->isVisible());
        QTest::mouseClick(sheet->textEditor()->viewport(), Qt::LeftButton);
        QTest::keyClicks(sheet->textEditor(), u"Notes of the day"_s);
        QTest::mouseClick(TestKit::findByAccessibleName<QPushButton>(sheet, u"Add text"_s), Qt::LeftButton);
        QTRY_COMPARE(lineText(view.get(), u"successLine"_s), u"Text added successfully"_s);
        // The successful paste has cleared that line.
        QCOMPARE(lineText(view.get(), u"errorLine"_s), QString());
        QVERIFY(!view->error());
    }

    // Sources whose fetch failed are named with their reasons, in the box and on their rows;
    // when every one failed, nothing green is said.
    void refreshReportsFailedSources_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("rowFailures"); // the reason per row, "-" for none
        // s1 gave 2 articles and s2 failed, so the count and the failure are shown together.
        QTest::newRow("one of two failed")
            << QByteArray(R"({"s1": 2, "failed": {"s2": "timed out after 10 s"}})") << u"2 new articles fetched"_s
            << u"Could not refresh Dead Feed: timed out after 10 s"_s
            << QStringList{u"-"_s, u"timed out after 10 s"_s};
        // When all fail, the message counts them and lists each by name, and no success line
        // appears. An empty reason lists the name alone.
        QTest::newRow("all failed")
            << QByteArray(R"({"failed": {"s1": "HTTP 404", "s2": ""}})") << QString()
            << u"Could not refresh 2 sources:\nMorning Feed: HTTP 404\nDead Feed"_s
            << QStringList{u"HTTP 404"_s, u""_s};
        // s2's 0 adds nothing to the count. With no failures, the earlier failure on s2 is gone.
        QTest::newRow("none failed") << QByteArray(R"({"s1": 1, "s2": 0})") << u"1 new articles fetched"_s
                                     << QString() << QStringList{u"-"_s, u"-"_s};
    }

    void refreshReportsFailedSources()
    {
        QFETCH(QByteArray, result);
        QFETCH(QString, success);
        QFETCH(QString, error);
        QFETCH(QStringList, rowFailures);
        m_backend->results.insert(
            u"list_sources"_s,
            list({sourceJson(u"s1"_s, u"rss"_s, u"Morning Feed"_s, u"https://m.example/rss"_s, u"world"_s, true,
                             u"2024-03-01T08:00:00"_s, 4),
                  sourceJson(u"s2"_s, u"rss"_s, u"Dead Feed"_s, u"https://d.example/rss"_s, u"tech"_s, true,
                             u"2024-03-01T08:00:00"_s, 1)}));
        // First a refresh in which the dead feed fails, then the one of the row.
        m_backend->results.insert(u"refresh_all_sources"_s, json(R"({"s1": 0, "failed": {"s2": "no answer"}})"));
        auto view = makeView();
        SourceListView *list = view->sourceList();
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QPushButton *refresh = button(view.get(), u"Refresh All Sources"_s);
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY(!view->isRefreshing());
        // The first refresh puts Dead Feed's "no answer" on the line next to "0 new articles
        // fetched".
        QCOMPARE(lineText(view.get(), u"errorLine"_s), u"Could not refresh Dead Feed: no answer"_s);
        QCOMPARE(lineText(view.get(), u"successLine"_s), u"0 new articles fetched"_s);

        // The second refresh's results replace those of the first.
        m_backend->results.insert(u"refresh_all_sources"_s, json(result));
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY(!view->isRefreshing());
        QCOMPARE(lineText(view.get(), u"successLine"_s), success);
        QCOMPARE(lineText(view.get(), u"errorLine"_s), error);
        if (!error.isEmpty())
            QCOMPARE(view->findChild<QWidget *>(u"errorLine"_s)->accessibleName(), error);
        const QStringList labels = {u"Morning Feed, rss, world, 4 articles, enabled"_s,
                                    u"Dead Feed, rss, tech, 1 articles, enabled"_s};
        for (int row = 0; row < 2; ++row) {
            const QString failure = rowFailures.at(row);
            // A failed row's label gains ", Refresh failed", followed by ": " and the reason when
            // one is given.
            const QString said = failure == u"-"_s ? QString()
                : failure.isEmpty()                 ? u", Refresh failed"_s
                                                    : u", Refresh failed: "_s + failure;
            // What a screen reader reads for the row.
            QCOMPARE(list->model()->index(row, 0).data().toString(), labels.at(row) + said);
            // refreshFailure is looked up by source id.
            QCOMPARE(list->refreshFailure(row == 0 ? u"s1"_s : u"s2"_s).has_value(), failure != u"-"_s);
        }
        list->grab(); // paints the failed rows
    }

    // The row actions without a mouse: Tab into the list shows them on the current row and
    // reaches them; they are in the accessibility tree with their names.
    void rowActionsByKeyboard()
    {
        m_backend->results.insert(
            u"list_sources"_s,
            list({sourceJson(u"s1"_s, u"rss"_s, u"Morning Feed"_s, u"https://m.example/rss"_s, u"world"_s, true),
                  sourceJson(u"s2"_s, u"text"_s, u"Notes"_s, QString(), u"custom"_s, false)}));
        m_backend->results.insert(
            u"update_source"_s,
            json(sourceJson(u"s1"_s, u"rss"_s, u"Morning Feed"_s, u"https://m.example/rss"_s, u"world"_s, false)
                     .toUtf8()));
        auto view = makeView();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        SourceListView *list = view->sourceList();
        QTRY_COMPARE(list->model()->rowCount(), 2);
        // The pointer is moved off the list so that only focus can show the buttons.
        QTest::mouseMove(view.get(), QPoint(1, 1));
        QVERIFY(!list->actions()->isVisible());

        QPushButton *refresh = button(view.get(), u"Refresh All Sources"_s);
        refresh->setFocus(Qt::TabFocusReason);
        // Tab from Refresh All reaches the list, which shows the buttons on its current row, 0.
        QTest::keyClick(refresh, Qt::Key_Tab);
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->actionRow(), 0);
        QVERIFY(list->actions()->isVisible());
        // Tab from the list goes into that row's buttons, the toggle first.
        QTest::keyClick(list, Qt::Key_Tab);
        auto *toggle = qobject_cast<QToolButton *>(QApplication::focusWidget());
        QVERIFY(toggle);
        QCOMPARE(toggle->accessibleName(), u"Disable source"_s);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(toggle);
        QVERIFY(accessible);
        QVERIFY(!accessible->state().invisible);
        QVERIFY(accessible->state().focused);
        QCOMPARE(accessible->text(QAccessible::Name), u"Disable source"_s);
        // The toggle must be reachable from the window's accessibility root, not merely focusable.
        QVERIFY(inAccessibilityTree(QAccessible::queryAccessibleInterface(view.get()), toggle));
        QTest::keyClick(toggle, Qt::Key_Space);
        QTRY_COMPARE(callsOf(u"update_source"_s).size(), 1);
        QCOMPARE(paramsOf(callsOf(u"update_source"_s).first()),
                 (QJsonObject{{u"source_id"_s, u"s1"_s}, {u"enabled"_s, false}}));

        // Back to the list, down one row: the buttons follow, for that row's source.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(list->hasFocus());
        // Down moves the current row, and the buttons move with it.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->actionRow(), 1);
        QTest::keyClick(list, Qt::Key_Tab);
        // Row 1 is the disabled Notes source, so its toggle offers Enable.
        QCOMPARE(QApplication::focusWidget()->accessibleName(), u"Enable source"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), u"Edit source"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(view->editSheet());
        QCOMPARE(view->editingSource()->id, u"s2"_s);
        view->editSheet()->reject();

        // The focus leaving the list takes the buttons away.
        view->findChild<QLineEdit *>(u"urlInput"_s)->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!list->actions()->isVisible());
        QCOMPARE(list->actionRow(), -1);
    }

    // Refresh All pressed with the mouse keeps the focus off the list (no focus ring on its
    // first row) and has it back when the refresh ends.
    void refreshLeavesNoStrayFocus()
    {
        m_backend->results.insert(
            u"list_sources"_s,
            list({sourceJson(u"s1"_s, u"rss"_s, u"Feed"_s, u"https://m.example/rss"_s, u"tech"_s, true)}));
        m_backend->results.insert(u"refresh_all_sources"_s, json(R"({"s1": 1})"));
        auto view = makeView();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        SourceListView *list = view->sourceList();
        QTRY_COMPARE(list->model()->rowCount(), 1);
        QPushButton *refresh = button(view.get(), u"Refresh All Sources"_s);
        // Held so that the state mid-refresh can be observed.
        m_backend->held.insert(u"refresh_all_sources"_s);
        QTest::mouseClick(refresh, Qt::LeftButton);
        QVERIFY(!refresh->isEnabled());
        // Disabling the focused Refresh button must not hand the focus to the list, and the row
        // buttons stay hidden.
        QVERIFY(!list->hasFocus());
        QVERIFY(!list->actions()->isVisible());
        m_backend->held.clear();
        QTRY_VERIFY(refresh->isEnabled());
        QVERIFY(!list->hasFocus());
        // When the refresh ends, the focus comes back to Refresh All.
        QTRY_VERIFY(refresh->hasFocus());
        QCOMPARE(list->actionRow(), -1);
    }

    // Prominent buttons: white text at 4.5:1 or more on their fill; grey when disabled.
    void prominentButtonsAreReadable_data()
    {
        QTest::addColumn<QColor>("tint");
        QTest::newRow("palette highlight") << QColor(0x6F, 0xBA, 0xE9);
        QTest::newRow("cyan") << QColor(0x32, 0xAD, 0xE6);
        QTest::newRow("pink") << QColor(0xFF, 0x2D, 0x55);
        QTest::newRow("brand accent") << QColor(0x7C, 0x3A, 0xED);
        QTest::newRow("already dark") << QColor(0x20, 0x20, 0x60);
    }

    void prominentButtonsAreReadable()
    {
        QFETCH(QColor, tint);
        // readableFill returns a fill on which white text reaches 4.5:1.
        const QColor fill = ActionButtonStyle::readableFill(tint);
        QVERIFY(ActionButtonStyle::contrast(fill, Qt::white) >= 4.5);
        // A tint that is readable already is kept as it is.
        if (ActionButtonStyle::contrast(tint, Qt::white) >= 4.5)
            QCOMPARE(fill, tint);
        // The same tint gives the same fill on every call.
        QCOMPARE(fill.rgb(), ActionButtonStyle::readableFill(tint).rgb());

        // As drawn: "Add <n> Selected" while it can be pressed, then while a pass runs.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Highlight, tint);
        QApplication::setPalette(palette);
        m_backend->results.insert(
            u"add_source"_s,
            json(sourceJson(u"n1"_s, u"rss"_s, u"New"_s, u"https://x.example"_s, u"tech"_s, true).toUtf8()));
        // An empty refresh result lets the pass end without any count.
        m_backend->results.insert(u"refresh_all_sources"_s, json(R"({})"));
        auto view = makeView();
        QTRY_VERIFY(!chips(view.get(), u"Shared"_s).isEmpty());
        QTest::mouseClick(chips(view.get(), u"Shared"_s).first(), Qt::LeftButton);
        QPushButton *add = button(view.get(), u"Add 1 selected feeds"_s);
        const auto look = [](QPushButton *b) {
            const QImage image = b->grab().toImage();
            // The fill beside the text, and the lightest colour drawn (the text's).
            const QColor background = image.pixelColor(image.width() - 4, image.height() / 2);
            QColor lightest = background;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).lightness() > lightest.lightness())
                        lightest = image.pixelColor(x, y);
            return std::pair{background, lightest};
        };
        const auto [enabledFill, enabledText] = look(add);
        QCOMPARE(enabledFill.rgb(), ActionButtonStyle::readableFill(tint).rgb());
        QVERIFY2(ActionButtonStyle::contrast(enabledFill, enabledText) >= 4.5,
                 qPrintable(enabledFill.name() + u" / "_s + enabledText.name()));
        m_backend->held.insert(u"add_source"_s);
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(!add->isEnabled());
        const auto [disabledFill, disabledText] = look(add);
        // Disabled, the fill is close to grey (saturation under 40 on a 0–255 scale) and the text
        // is no longer white.
        QVERIFY(disabledFill.hsvSaturation() < 40);
        QVERIFY(disabledText.rgb() != QColor(Qt::white).rgb());
        m_backend->held.clear();
        QTRY_VERIFY(!view->isAddingFeeds());
        // The application palette is global, so it is restored to keep the tint out of later
        // tests.
        QApplication::setPalette(QPalette());
    }

    // The name and title fields stop at what the backend takes.
    void namesAreBoundedAtWhatTheBackendTakes()
    {
        m_backend->results.insert(u"list_sources"_s,
                                  list({sourceJson(u"s1"_s, u"rss"_s, u"Feed"_s, u"https://m.example/rss"_s,
                                                   u"tech"_s, true)}));
        auto view = makeView();
        QTRY_COMPARE(view->sourceList()->model()->rowCount(), 1);
        view->editSource(m_backend->contentSources().first());
        auto *name = view->editSheet()->findChild<QLineEdit *>();
        name->selectAll();
        // 310 characters are typed, and the name field keeps 300.
        QTest::keyClicks(name, QString(310, u'n'));
        QCOMPARE(name->text().size(), 300);
        view->editSheet()->reject();

        QTest::mouseClick(button(view.get(), u"Paste Text"_s), Qt::LeftButton);
        QTRY_VERIFY(view->pasteSheet()->isVisible());
        // The paste sheet's title field has the same 300-character bound.
        QTest::keyClicks(view->pasteSheet()->titleField(), QString(310, u't'));
        QCOMPARE(view->pasteSheet()->title().size(), 300);
    }
};

TESTKIT_GUI_MAIN(TestSourcesView)
#include "tst_sourcesview.moc"
