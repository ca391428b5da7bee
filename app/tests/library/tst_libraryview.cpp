// The Library screen through its widgets, against the scripted backend and the test seams.

#include "LibraryTestSupport.h"

#include "support/FailureProbe.h"
#include "support/FakeContactStore.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/ContactResolver.h"
#include "library/LibraryView.h"
#include "song/SongView.h"
#include "library/NewSongSheet.h"
#include "library/SongDetailHost.h"
#include "library/SongListRow.h"
#include "library/TagFilterChip.h"
#include "library/core/LibraryModel.h"
#include "library/TagColors.h"
#include "ui/Color.h"
#include "ui/TextStyles.h"
#include "ui/testing/TestSeams.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QHelpEvent>
#include <QToolTip>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;
using LibraryTest::LibraryBackend;
using LibraryTest::summary;

class TestLibraryView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSeams> m_seams;
    std::unique_ptr<LibraryBackend> m_backend;
    std::unique_ptr<ContactResolver> m_resolver;
    std::unique_ptr<LibraryView> m_view;
    QStringList m_opened;

    QStringList sentMethods() const { return m_backend->methods(); }

    // Looks a widget up by object name among the view's descendants at any depth; it returns
    // nullptr when no widget of type T carries that name, so a renamed widget shows up as a null
    // at the call site.
    template <typename T = QWidget>
    T *named(const QString &objectName) const
    {
        return m_view->findChild<T *>(objectName);
    }

    // The list side is a stack whose current page is the song list, the page named emptyListView
    // or the one named loadingView; tests compare this page to tell which of the three the view
    // chose.
    QWidget *currentListPage() const { return named<QStackedWidget>(u"songListContent"_s)->currentWidget(); }

    // Shows the screen over the given list (its load answers with it).
    void showWith(const QList<QJsonObject> &songs)
    {
        // The answer is set before show() because showing the view is what starts the first
        // list_songs request.
        m_backend->results.insert(u"list_songs"_s, LibraryTest::list(songs));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Waiting on the model, not the widget, makes the helper return only after the first list
        // has been applied, so callers can read rows and counts straight away.
        QTRY_VERIFY(!m_view->model()->isLoading());
    }

    // Alpha carries the tags rock and pop, the article type, a person handle and a genre; Beta is
    // a favourite with pop only; Gamma has no tags. The tag bar built from this reads All, pop,
    // rock, and a rock filter leaves one row.
    void standardLibrary()
    {
        // The person handle matches the cache entry seeded in init, which is where the row's
        // contact name comes from in rowDetails.
        QJsonObject a = summary(u"a"_s, u"Alpha"_s, false, {u"rock"_s, u"pop"_s}, u"article"_s);
        a.insert(u"person"_s, u"+15550001"_s);
        a.insert(u"genre"_s, u"folk"_s);
        showWith({a, summary(u"b"_s, u"Beta"_s, true, {u"pop"_s}), summary(u"c"_s, u"Gamma"_s)});
    }

    // The index in the model's full song list; it is invalid when no loaded song has this id, and
    // visualRect of an invalid index is an empty rect.
    QModelIndex rowOf(const QString &id) const { return m_view->model()->songs()->indexOf(id); }

    // Returns the row's menu without showing it, so callers can trigger its actions directly
    // instead of clicking them.
    QMenu *menuFor(const QString &id) { return m_view->rowMenu(id); }

    // A point on the row's title line, clear of its tag chips.
    QPoint onRow(const QString &id) const
    {
        // The offset is taken from the row's top-left corner: for a row at (0, 50) the point is
        // (40, 60), inside the title line and left of where the chips are laid out.
        const QRect rect = m_view->songList()->visualRect(rowOf(id));
        return QPoint(rect.left() + 40, rect.top() + 10);
    }

    void clickRow(const QString &id)
    {
        // A plain left click on the viewport, the same path a user takes to select a row; with a
        // get_song answer in place it also loads the song into the detail pane.
        QTest::mouseClick(m_view->songList()->viewport(), Qt::LeftButton, {}, onRow(id));
    }

    // A right click as the window system delivers it (the press, then the context-menu event);
    // returns the menu that opened.
    QMenu *rightClickRow(const QString &id)
    {
        QWidget *viewport = m_view->songList()->viewport();
        // The click goes to the window handle, in the view's coordinates, so Qt routes it through
        // the window system path and raises the context-menu event itself instead of the test
        // calling the menu code.
        QTest::mouseClick(m_view->windowHandle(), Qt::RightButton, {}, viewport->mapTo(m_view.get(), onRow(id)));
        // Null when no popup opened, which lets callers QVERIFY the result.
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    // Picks an item of an open menu with the mouse.
    void choose(QMenu *menu, const QString &text)
    {
        // Looks the item up by exact text, so a label such as Import File... must include its
        // dots.
        QAction *item = action(menu, text);
        QVERIFY(item);
        // Clicking the centre of the item's own geometry picks it the way a pointer does, which
        // also closes the menu.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    // The rows the list shows as selected.
    QStringList selectedRows() const
    {
        QStringList ids;
        // Each selected index is turned into the song id held under KeyRole, so the result can be
        // compared with a list of ids regardless of row positions.
        for (const QModelIndex &index : m_view->songList()->selectionModel()->selectedIndexes())
            ids.append(index.data(KeyedListModel::KeyRole).toString());
        return ids;
    }

    QString shownTitle() const
    {
        QWidget *pane = named<QStackedWidget>(u"songDetailPanel"_s)->currentWidget();
        // The title is reported only while the detail stack shows the detail host with a loaded
        // song; the placeholder page or an empty host both give an empty string.
        if (pane != m_view->detailHost() || !m_view->detailHost()->song())
            return QString();
        // title is optional, so a song without one also reads as empty here.
        return m_view->detailHost()->song()->title.value_or(QString());
    }

    // The ids of the songs loaded for the detail pane.
    QStringList loadedSongs() const
    {
        QStringList ids;
        // Walks every recorded backend call in the order sent; a song loaded twice appears twice,
        // which lets tests prove the pane loaded a song exactly once.
        for (const auto &call : m_backend->calls)
            if (call.method == u"get_song"_s)
                ids.append(*call.params->member(u"id"_s)->stringValue());
        return ids;
    }

    // Three songs, each with its full record; Beta picked with the mouse.
    void betaPicked()
    {
        // Full records are keyed as get_song:<id>, so each of the three rows can be loaded into
        // the pane if it is picked.
        for (const auto &[id, title] : {std::pair{u"a"_s, u"Alpha"_s}, {u"b"_s, u"Beta"_s}, {u"c"_s, u"Gamma"_s}})
            m_backend->keyedResults.insert(u"get_song:"_s + id, LibraryTest::song(id, title));
        showWith({summary(u"a"_s, u"Alpha"_s), summary(u"b"_s, u"Beta"_s), summary(u"c"_s, u"Gamma"_s)});
        // The click must go through the list so the selection model and the model's selected song
        // are set together, as a user would set them.
        clickRow(u"b"_s);
        // Loading the song is asynchronous; QTRY waits until the pane's title follows the click.
        QTRY_COMPARE(shownTitle(), u"Beta"_s);
        QCOMPARE(selectedRows(), QStringList{u"b"_s});
    }

    // Returns the first chip whose tag matches, or nullptr while no such chip exists, so it can be
    // polled inside QTRY while the bar is rebuilt.
    TagFilterChip *chipNamed(const QString &tag) const
    {
        for (TagFilterChip *chip : m_view->tagChips()) {
            if (chip->tag() == tag)
                return chip;
        }
        return nullptr;
    }

    void focusList()
    {
        // Keyboard focus is only reported inside an active window, so the window is activated and
        // awaited before focus is given to the list.
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        m_view->songList()->setFocus();
        // Focus can arrive a little after setFocus once the window system has answered, hence the
        // retrying check.
        QTRY_VERIFY(m_view->songList()->hasFocus());
    }

    void reloadWith(const QList<QJsonObject> &songs)
    {
        // The new list answers the next list_songs request.
        m_backend->results.insert(u"list_songs"_s, LibraryTest::list(songs));
        // Sends list_songs through the backend itself and runs it to completion, so the view
        // receives a new list it did not ask for; tests use this as a background reload.
        QVERIFY(TestKit::run(m_backend->listSongs()));
    }

    QAction *action(QMenu *menu, const QString &text) const
    {
        // Compares the full text, so separators, whose text is empty, never match a non-empty
        // label.
        for (QAction *a : menu->actions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }

private Q_SLOTS:
    // Runs before every test function and data row, giving each a fresh settings store, backend,
    // resolver, seams and view.
    void init()
    {
        // Settings are reset before the contact cache is seeded, so the only cached name is the
        // one written here.
        TestKit::resetSettings();
        AppSettings::instance()->setContactResolverCache({{u"+15550001"_s, u"Alice"_s}});
        m_seams = std::make_unique<TestSeams>();
        m_backend = std::make_unique<LibraryBackend>();
        // The fake contact store grants access but holds no records.
        m_resolver = std::make_unique<ContactResolver>(
            std::make_unique<TestKit::FakeContactStore>(ContactStore::Access::granted, QList<ContactRecord>()));
        // Access is requested and completed before the view is built, so the view starts with a
        // resolver that already has permission.
        QVERIFY(TestKit::run(m_resolver->requestAccess()));
        m_opened.clear();
        // The fourth argument is nullptr; the open callback only records the ids it is given,
        // which is what the open-in-window checks read back.
        m_view = std::make_unique<LibraryView>(
            m_backend.get(), m_resolver.get(), [this](const QString &id) { m_opened.append(id); }, nullptr,
            m_seams->seams());
        // A fixed size makes row geometry, the chip layout and the tag bar's width the same on
        // every run; some tests resize again before showing.
        m_view->resize(1000, 700);
    }

    // Teardown runs in reverse order of construction, the view first, because it holds raw
    // pointers to the backend, the resolver and the seams.
    void cleanup()
    {
        m_view.reset();
        m_resolver.reset();
        m_backend.reset();
        m_seams.reset();
    }

    void controlsCarryTheirTexts()
    {
        // One expected control: its accessible name, its accessible description and its tooltip,
        // where an empty tooltip means the control must show none.
        struct Expect
        {
            QString label;
            QString hint;
            QString tooltip;
        };
        const QList<Expect> expected{
            {u"Search songs"_s, u"Type to search your song library"_s, QString()},
            {u"Add or import songs"_s, u"Open menu to create a new song or import files"_s,
             u"Create or import songs"_s},
            {u"Source type filter"_s, u"Filter songs by their content source type"_s, u"Filter by source type"_s},
            {u"Sort favorites first"_s, u"Toggle to sort favorited songs to the top of the list"_s,
             u"Favorites first"_s},
            {u"Clear search"_s, u"Clear the search field and show all songs"_s, QString()},
        };
        for (const Expect &e : expected) {
            // Finding each control by accessible name also proves the name is set; QVERIFY2
            // reports which label was missing.
            QWidget *widget = TestKit::findByAccessibleName(m_view.get(), e.label);
            QVERIFY2(widget, qPrintable(e.label));
            QCOMPARE(widget->accessibleDescription(), e.hint);
            QCOMPARE(widget->toolTip(), e.tooltip);
        }
        QCOMPARE(named<QLineEdit>(u"searchField"_s)->placeholderText(), u"Search songs..."_s);

        QStringList items;
        QStringList tips;
        // The add menu's actions in order; other tests trigger items by position, so this order is
        // relied on: 0 New Song, 2 Import File..., 3 Import Audio..., 5 Import Library..., last
        // Export All Songs....
        for (QAction *a : m_view->addMenu()->actions()) {
            items.append(a->isSeparator() ? u"-"_s : a->text());
            // An action without help of its own shows its text as the tooltip.
            const bool ownHelp = !a->isSeparator() && a->toolTip() != QString(a->text()).remove(u"..."_s);
            tips.append(ownHelp ? a->toolTip() : QString());
        }
        // Separators are recorded as "-" so their places are checked along with the items.
        QCOMPARE(items,
                 (QStringList{u"New Song"_s, u"-"_s, u"Import File..."_s, u"Import Audio..."_s, u"-"_s,
                              u"Import Library..."_s, u"-"_s, u"Export All Songs..."_s}));
        QCOMPARE(tips,
                 (QStringList{QString(), QString(), QString(), u"Analyze audio file to extract BPM, key, and chords"_s,
                              QString(), u"Import a previously exported song library (JSON)"_s, QString(),
                              u"Export your entire song library as a single JSON file"_s}));
    }

    void countAndEmptyView_data()
    {
        // Each row gives how many plain songs to load, the content type filter, an optional tag
        // filter, and the count label, headline and hint the view must show.
        QTest::addColumn<int>("songs");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("headline"); // empty: the list shows
        QTest::addColumn<QString>("hint");
        // Wording for a library with no songs at all, which must differ from the wording for a
        // filter that hides every song.
        const QString none = u"No songs yet — create or import to get started"_s;
        const QString useAdd = u"Use + to create, import, or drag files here"_s;
        // The count reads "1 songs": the label has no singular form.
        QTest::newRow("one song") << 1 << u"all"_s << QString() << u"1 songs"_s << QString() << QString();
        QTest::newRow("empty library") << 0 << u"all"_s << QString() << u"0 songs"_s << none << useAdd;
        // Songs there, none passing: said as such, never as an empty library.
        QTest::newRow("a filter that matches none") << 2 << u"manual"_s << QString() << u"0 songs"_s
                                                    << u"No songs match this filter"_s << u"Try a different filter"_s;
        QTest::newRow("a tag that matches none") << 2 << u"all"_s << u"ghost"_s << u"0 songs"_s
                                                 << u"No songs with tag \"ghost\""_s << u"Try a different filter"_s;
    }

    void countAndEmptyView()
    {
        // The songs get ids "0", "1" and so on, with titles Song 0, Song 1, each without tags.
        QFETCH(int, songs);
        QFETCH(QString, contentType);
        QFETCH(QString, tag);
        QFETCH(QString, count);
        QFETCH(QString, headline);
        QFETCH(QString, hint);
        QList<QJsonObject> list;
        for (int i = 0; i < songs; ++i)
            list.append(summary(QString::number(i), u"Song %1"_s.arg(i)));
        showWith(list);
        // Filters are applied to the model directly after the load, so the view must react to
        // model changes and not only to its own controls.
        m_view->model()->setContentTypeFilter(contentType);
        // An empty tag column means no tag filter is set.
        if (!tag.isEmpty())
            m_view->model()->setSelectedTag(tag);
        QCOMPARE(named<QLabel>(u"songCount"_s)->text(), count);
        if (headline.isEmpty()) {
            // With a count above zero the list itself must be the current page, not any empty
            // view.
            QCOMPARE(currentListPage(), m_view->songList());
        } else {
            QCOMPARE(currentListPage()->objectName(), u"emptyListView"_s);
            QCOMPARE(named<QLabel>(u"emptyHeadline"_s)->text(), headline);
            QCOMPARE(named<QLabel>(u"emptyHint"_s)->text(), hint);
        }
    }

    // The loading view shows only while loading with an empty list.
    void loadingView()
    {
        // The answer is ready but held, so the first load stays pending for as long as the test
        // wants.
        m_backend->results.insert(u"list_songs"_s, LibraryTest::list({summary(u"a"_s, u"Alpha"_s)}));
        m_backend->held.insert(u"list_songs"_s);
        m_view->show();
        // Only once the model reports loading, with no rows yet, must the page be the loading
        // view.
        QTRY_VERIFY(m_view->model()->isLoading());
        QCOMPARE(currentListPage()->objectName(), u"loadingView"_s);
        // Releasing the hold lets the answer through; the page switches to the list once the rows
        // arrive.
        m_backend->held.clear();
        QTRY_COMPARE(currentListPage(), m_view->songList());

        // A second load starts on hide and show while rows are already present; the page must stay
        // on the list and not fall back to the loading view.
        m_backend->held.insert(u"list_songs"_s);
        m_view->hide();
        m_view->show();
        QTRY_VERIFY(m_view->model()->isLoading());
        QCOMPARE(currentListPage(), m_view->songList());
        m_backend->held.clear();
        // The held reload is let through so the view is idle before cleanup.
        QTRY_VERIFY(!m_view->model()->isLoading());
    }

    // A row's tag chip tells its tag in a tooltip; a tag that looks like markup shows as written.
    void rowTagChipTooltipShowsTheTagAsWritten()
    {
        // The tag is used only by identity: whatever characters it holds, the tooltip must show
        // them unchanged.
        const QString tag = TestKit::hostileText();
        showWith({summary(u"a"_s, u"Alpha"_s, false, {tag}, u"article"_s)});
        QTRY_VERIFY(rowOf(u"a"_s).isValid());
        QWidget *viewport = m_view->songList()->viewport();
        const QRect row = m_view->songList()->visualRect(rowOf(u"a"_s));
        QString shown;
        // The chip's place is the delegate's; look for it across the row as a pointer would.
        for (int y = row.top() + 2; y < row.bottom() && shown.isEmpty(); y += 4) {
            for (int x = row.left() + 2; x < row.right() && shown.isEmpty(); x += 6) {
                // A tooltip help event at each point, with local and global positions, as the
                // pointer hovering there would raise.
                QHelpEvent help(QEvent::ToolTip, QPoint(x, y), viewport->mapToGlobal(QPoint(x, y)));
                QApplication::sendEvent(viewport, &help);
                // Only a tooltip mentioning the tag filter is the chip's own; tooltips from other
                // parts of the row are passed over.
                if (QToolTip::isVisible() && QToolTip::text().contains(u"Tap to filter"_s))
                    shown = TestKit::shownToolTip(QToolTip::text());
            }
        }
        // Hidden again so the tooltip does not stay on screen into later tests.
        QToolTip::hideText();
        // The shown text must be the tag exactly as written, framed by the fixed prefix and hint
        // line.
        QCOMPARE(shown, u"Tag: "_s + tag + u"\nTap to filter by this tag"_s);
    }

    void tagBar()
    {
        standardLibrary();
        // Chips are ordered All first, then the tags of the loaded songs: pop before rock for the
        // standard library.
        QList<TagFilterChip *> chips = m_view->tagChips();
        QStringList tags;
        for (TagFilterChip *chip : chips)
            tags.append(chip->tag());
        QCOMPARE(tags, (QStringList{u"All"_s, u"pop"_s, u"rock"_s}));
        // The tags arrive after the screen shows; the bar shows the chips whole.
        QWidget *bar = named(u"tagFilterBar"_s);
        // The last chip becomes visible only after the bar has laid out the tags that arrived
        // after showing.
        QTRY_VERIFY(chips[2]->isVisible());
        for (TagFilterChip *chip : chips) {
            // Each chip gets at least the height it asks for, and its visible region equals its
            // whole rect, so no chip is clipped by the bar.
            QVERIFY(chip->height() >= chip->sizeHint().height());
            QCOMPARE(chip->visibleRegion().boundingRect(), chip->rect());
        }
        // The bar is exactly one chip high plus 8 pixels, so it neither cuts chips nor leaves
        // extra space.
        QCOMPARE(bar->height(), chips[0]->height() + 8);
        QCOMPARE(chips[1]->accessibleName(), u"Tag: pop"_s);
        // With no tag filter, All is the selected chip.
        QVERIFY(chips[0]->isSelected());
        QCOMPARE(chips[1]->accessibleDescription(), u"Tap to filter by this tag"_s);

        // Clicking rock sets the model's tag filter, moves the selection from All to rock and
        // leaves one song, Alpha.
        QTest::mouseClick(chips[2], Qt::LeftButton);
        QCOMPARE(m_view->model()->selectedTag(), u"rock"_s);
        QVERIFY(chips[2]->isSelected());
        QVERIFY(!chips[0]->isSelected());
        // The selected chip's description switches to the wording for deselecting.
        QCOMPARE(chips[2]->accessibleDescription(), u"Currently selected. Tap to deselect"_s);
        QCOMPARE(named<QLabel>(u"songCount"_s)->text(), u"1 songs"_s);
        // A second click on the selected chip clears the filter rather than keeping it.
        QTest::mouseClick(chips[2], Qt::LeftButton);
        QCOMPARE(m_view->model()->selectedTag(), std::nullopt);
        // Picking pop and then All ends with no tag filter: All clears whichever tag was set.
        QTest::mouseClick(chips[1], Qt::LeftButton);
        QTest::mouseClick(chips[0], Qt::LeftButton);
        QCOMPARE(m_view->model()->selectedTag(), std::nullopt);
    }

    // Every way of using a filter control applies it, and the control shows only what is applied.
    void filterControlsShowWhatIsApplied()
    {
        // The same word in two Unicode forms: é as one code point, and e followed by a combining
        // acute accent.
        const QString composed = u"caf\u00e9"_s;
        const QString decomposed = u"cafe\u0301"_s;
        // Alpha and Beta carry the two spellings; Gamma carries pop and is the only manual song.
        showWith({summary(u"a"_s, u"Alpha"_s, false, {composed}), summary(u"b"_s, u"Beta"_s, false, {decomposed}),
                  summary(u"c"_s, u"Gamma"_s, false, {u"pop"_s}, u"manual"_s)});
        const QList<TagFilterChip *> chips = m_view->tagChips();
        QCOMPARE(chips.size(), 3); // All, both spellings of café as one chip, pop
        // Reads the checked state a screen reader gets, not the widget's own property, so the
        // accessible state must follow the filter.
        const auto checked = [](QWidget *widget) {
            return QAccessible::queryAccessibleInterface(widget)->state().checked;
        };
        // Activates the toggle action through the accessibility interface; the two checks make
        // sure the widget offers that action before it is used.
        const auto toggle = [](QWidget *widget) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(iface->actionInterface());
            QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        };
        QLabel *count = named<QLabel>(u"songCount"_s);

        // "All" with no tag selected stays selected.
        QTest::mouseClick(chips[0], Qt::LeftButton);
        QVERIFY(checked(chips[0]));
        QCOMPARE(m_view->model()->selectedTag(), std::nullopt);

        // One chip lists the songs of every spelling.
        QTest::mouseClick(chips[1], Qt::LeftButton);
        QCOMPARE(count->text(), u"2 songs"_s);
        QVERIFY(checked(chips[1]));
        QVERIFY(!checked(chips[0]));

        // The screen reader's toggle action filters like a tap.
        toggle(chips[2]);
        QCOMPARE(m_view->model()->selectedTag(), u"pop"_s);
        QCOMPARE(count->text(), u"1 songs"_s);
        QVERIFY(checked(chips[2]));
        QVERIFY(!checked(chips[1]));
        // Toggling the selected chip again clears the tag filter: three songs and All checked.
        toggle(chips[2]);
        QCOMPARE(m_view->model()->selectedTag(), std::nullopt);
        QCOMPARE(count->text(), u"3 songs"_s);
        QVERIFY(!checked(chips[2]));
        QVERIFY(checked(chips[0]));
        // Toggling All while it is already checked leaves it checked.
        toggle(chips[0]);
        QVERIFY(checked(chips[0]));

        // The content-type segments: named, and their toggle action filters.
        QWidget *manual = TestKit::findByAccessibleName(m_view.get(), u"Written by hand"_s);
        QVERIFY(manual);
        QVERIFY(TestKit::findByAccessibleName(m_view.get(), u"Conversations"_s));
        QVERIFY(TestKit::findByAccessibleName(m_view.get(), u"Articles"_s));
        QWidget *all = TestKit::findByAccessibleName(m_view.get(), u"All"_s);
        QVERIFY(all);
        // Toggling the manual segment filters to Gamma alone and moves the checked state from All
        // to manual.
        toggle(manual);
        QCOMPARE(m_view->model()->contentTypeFilter(), u"manual"_s);
        QCOMPARE(count->text(), u"1 songs"_s);
        QVERIFY(checked(manual));
        QVERIFY(!checked(all));
        // A mouse click on the All segment undoes the type filter.
        QTest::mouseClick(named<QToolButton>(u"contentType-all"_s), Qt::LeftButton);
        QCOMPARE(count->text(), u"3 songs"_s);
        QVERIFY(checked(all));
    }

    void noTagsNoTagBar()
    {
        // A song without tags gives no tag chips, so the bar is hidden rather than showing All
        // alone.
        showWith({summary(u"a"_s, u"Alpha"_s)});
        QVERIFY(!named(u"tagFilterBar"_s)->isVisible());
        QVERIFY(m_view->tagChips().isEmpty());
    }

    // More chips than fit the narrowest panel: a vertical wheel over the bar scrolls it sideways
    // until every chip has been in view, and arrows say on which side more chips lie.
    void everyTagChipIsReachableByTheWheel()
    {
        QList<QJsonObject> songs;
        // Song i gets tags tagNN for i and for i+10, padded to two digits: 30 songs give tag00 to
        // tag39, 40 distinct tags, so with All there are 41 chips.
        for (int i = 0; i < 30; ++i)
            songs.append(summary(QString::number(i), u"Song %1"_s.arg(i), false,
                                 {u"tag%1"_s.arg(i, 2, 10, QChar(u'0')), u"tag%1"_s.arg(10 + i, 2, 10, QChar(u'0'))}));
        // The view is made narrow before showing so the panel can be squeezed below the width the
        // chips need.
        m_view->resize(600, 700);
        showWith(songs);
        auto *splitter = m_view->findChild<QSplitter *>();
        QVERIFY(splitter);
        // Giving nearly all space to the second pane shrinks the list panel to its minimum width.
        splitter->setSizes({0, 10000});
        QWidget *panel = named(u"songListPanel"_s);
        // Waits until the splitter has applied the sizes and the panel sits at that minimum.
        QTRY_COMPARE(panel->width(), panel->minimumWidth());
        auto *bar = named<QScrollArea>(u"tagFilterBar"_s);
        const QList<TagFilterChip *> chips = m_view->tagChips();
        QCOMPARE(chips.size(), 41);
        // The last chip exists and has been laid out once it is visible, even while it lies
        // outside the bar's viewport.
        QTRY_VERIFY(chips.last()->isVisible());
        const auto inView = [&](const TagFilterChip *chip) {
            // A chip counts as in view only when its whole rect, mapped into the bar's viewport,
            // lies inside the viewport.
            const QRect shown(chip->mapTo(bar->viewport(), QPoint(0, 0)), chip->size());
            return bar->viewport()->rect().contains(shown);
        };
        const auto arrow = [&](const QString &name) {
            // The arrow buttons are found by accessible name, so their names are part of what is
            // checked.
            return TestKit::findByAccessibleName<QToolButton>(m_view.get(), name);
        };
        // At the start the bar shows its left end: first chip in view, last out of it, only the
        // right arrow visible.
        QVERIFY(inView(chips.first()));
        QVERIFY(!inView(chips.last()));
        QVERIFY(arrow(u"More tags to the right"_s) && arrow(u"More tags to the left"_s));
        QVERIFY(arrow(u"More tags to the right"_s)->isVisible());
        QVERIFY(!arrow(u"More tags to the left"_s)->isVisible());

        // The wheel turned towards the user, over whichever chip is under the pointer.
        QSet<const TagFilterChip *> seen;
        // At most 200 wheel steps, stopping as soon as the last chip is fully in view; seen
        // collects every chip that was in view along the way.
        for (int turn = 0; turn < 200 && !inView(chips.last()); ++turn) {
            for (const TagFilterChip *chip : chips)
                if (inView(chip))
                    seen.insert(chip);
            // The event goes to whatever chip lies under the viewport's centre, or to the viewport
            // itself when the centre falls between chips.
            const QPoint at = bar->viewport()->rect().center();
            QWidget *under = bar->viewport()->childAt(at);
            QWidget *target = under ? under : bar->viewport();
            const QPoint local = target->mapFrom(bar->viewport(), at);
            // An angle delta of (0, -120) is one notch of a vertical wheel towards the user, with
            // no horizontal part; the bar must turn it into sideways scrolling.
            QWheelEvent wheel(local, target->mapToGlobal(local), {}, QPoint(0, -120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            // As the window system delivers it: passed up from the chip to the bar.
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            // notify() delivers the event through the application as a real wheel event is
            // delivered, starting at the widget under the pointer.
            qApp->notify(target, &wheel);
        }
        // The last step may have brought chips into view after the final check inside the loop, so
        // they are gathered once more.
        for (const TagFilterChip *chip : chips)
            if (inView(chip))
                seen.insert(chip);
        // Every one of the 41 chips was fully in view at some point, so no chip is skipped between
        // steps.
        QCOMPARE(seen.size(), chips.size());
        // At the right end the arrows swap: the right one hides and the left one shows.
        QVERIFY(!arrow(u"More tags to the right"_s)->isVisible());
        QVERIFY(arrow(u"More tags to the left"_s)->isVisible());

        // The left arrow takes the bar back by the mouse.
        while (arrow(u"More tags to the left"_s)->isVisible() && !inView(chips.first()))
            QTest::mouseClick(arrow(u"More tags to the left"_s), Qt::LeftButton);
        QVERIFY(inView(chips.first()));
        // Back at the left end the left arrow is hidden again.
        QVERIFY(!arrow(u"More tags to the left"_s)->isVisible());
    }

    // 300 tags: from the focused bar a few keys reach any chip, which scrolls into view.
    void everyTagChipIsReachableByTyping()
    {
        QList<QJsonObject> songs;
        // Odd i gets TagNNN and even i moodNNN, padded to three digits: Tag001, Tag003 … Tag299
        // and mood000, mood002 … mood298, 300 tags plus All for 301 chips.
        for (int i = 0; i < 300; ++i)
            songs.append(summary(QString::number(i), u"Song %1"_s.arg(i), false,
                                 {(i % 2 ? u"Tag%1"_s : u"mood%1"_s).arg(i, 3, 10, QChar(u'0'))}));
        // The bar cannot show 300 chips, so reaching a chip also means scrolling it into view.
        m_view->resize(700, 700);
        showWith(songs);
        auto *bar = named<QScrollArea>(u"tagFilterBar"_s);
        const QList<TagFilterChip *> chips = m_view->tagChips();
        QCOMPARE(chips.size(), 301);
        const auto inView = [&](const TagFilterChip *chip) {
            const QRect shown(chip->mapTo(bar->viewport(), QPoint(0, 0)), chip->size());
            return bar->viewport()->rect().contains(shown);
        };
        const auto chipOf = [&](const QString &tag) {
            // Dereferences the found chip, so it is called only with a tag that exists.
            return *std::find_if(chips.cbegin(), chips.cend(), [&](const TagFilterChip *c) { return c->tag() == tag; });
        };
        // The focused widget as a tag chip, or null when focus is anywhere else.
        const auto focused = [] { return qobject_cast<TagFilterChip *>(QApplication::focusWidget()); };
        // Typed as a user does: each key to the chip that has the focus then.
        const auto type = [&](const QString &keys) {
            // Focus moves as letters are typed, so each key is sent to whichever chip holds the
            // focus at that moment.
            for (const QChar key : keys)
                QTest::keyClick(focused(), key.toLatin1());
        };
        // Tab from the search field reaches the bar's first chip.
        chips.first()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focused(), chips.first());

        struct Case
        {
            // The keys typed after a pause, and the tag of the chip that must end up focused.
            QString keys;
            QString tag;
        };
        const QList<Case> cases{
            {u"tag299"_s, u"Tag299"_s},   // letters narrow to a tag, whatever its case
            {u"MOOD000"_s, u"mood000"_s}, // and back to an earlier one
            {u"t"_s, u"Tag001"_s},        // one letter: the next tag with it
            {u"tt"_s, u"Tag005"_s},       // the same letter again steps on
            {u"mood29"_s, u"mood290"_s},
        };
        for (const Case &c : cases) {
            // A pause ends the typing before.
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
            type(c.keys);
            // On failure the message shows the keys typed and the tag actually focused, or none.
            QVERIFY2(focused() && focused()->tag() == c.tag,
                     qPrintable(c.keys + u" -> "_s + (focused() ? focused()->tag() : u"none"_s)));
            // The chip reached by typing must also be scrolled fully into view.
            QTRY_VERIFY(inView(focused()));
        }
        // End and Home jump to the last and first chip and bring each into view.
        QTest::keyClick(focused(), Qt::Key_End);
        QCOMPARE(focused(), chips.last());
        QTRY_VERIFY(inView(chips.last()));
        QTest::keyClick(focused(), Qt::Key_Home);
        QCOMPARE(focused(), chips.first());
        QTRY_VERIFY(inView(chips.first()));
        // Space still taps the focused chip: the filter follows.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        // Typing tag003 after a pause focuses Tag003; a second pause keeps the space that follows
        // from being read as part of the search.
        type(u"tag003"_s);
        QCOMPARE(focused(), chipOf(u"Tag003"_s));
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::keyClick(focused(), Qt::Key_Space);
        // Space taps the focused chip, so the model's tag filter becomes Tag003.
        QTRY_COMPARE(m_view->model()->selectedTag().value_or(QString()), u"Tag003"_s);
    }

    // While a search or its clearing waits for the backend, the rows shown stay, with a busy
    // mark by the field; the answer replaces them and the mark goes.
    void searchKeepsTheRowsWithABusyMark()
    {
        standardLibrary();
        // Search answers are keyed by method and query: this answer is used only for the query
        // beta.
        m_backend->keyedResults.insert(u"search_songs:beta"_s, LibraryTest::list({summary(u"b"_s, u"Beta"_s)}));
        QLineEdit *search = named<QLineEdit>(u"searchField"_s);
        QLabel *count = named<QLabel>(u"songCount"_s);
        // The busy mark exists before any search, hidden and with an accessible name.
        QWidget *busy = named(u"searchBusy"_s);
        QVERIFY(busy);
        QVERIFY(!busy->isVisible());
        QCOMPARE(busy->accessibleName(), u"Searching"_s);
        // The answer for beta is held, so the search stays pending.
        m_backend->heldKeys.insert(u"search_songs:beta"_s);
        QTest::keyClicks(search, u"beta"_s);
        // Return starts the search; typing alone sends nothing, as keysOnTheListPanel shows.
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(busy->isVisible());
        // While the search is pending the list page and the previous three rows stay in place.
        QCOMPARE(currentListPage(), named(u"songList"_s));
        QCOMPARE(count->text(), u"3 songs"_s);
        // Once the answer is let through, the single result replaces the rows and the mark hides.
        m_backend->heldKeys.clear();
        QTRY_COMPARE(count->text(), u"1 songs"_s);
        QTRY_VERIFY(!busy->isVisible());

        // Clearing the search reloads the whole list through list_songs, held here to see the
        // state in between.
        m_backend->held.insert(u"list_songs"_s);
        QTest::mouseClick(named<QToolButton>(u"clearSearch"_s), Qt::LeftButton);
        QTRY_VERIFY(busy->isVisible());
        // While the reload is pending the one search result stays shown, again with the mark.
        QCOMPARE(count->text(), u"1 songs"_s);
        QCOMPARE(currentListPage(), named(u"songList"_s));
        m_backend->held.clear();
        QTRY_COMPARE(count->text(), u"3 songs"_s);
        QTRY_VERIFY(!busy->isVisible());
    }

    // A chip in a row toggles the tag filter and leaves the row selection alone.
    void rowChipFiltersByTag()
    {
        standardLibrary();
        // The delegate's chip rects are computed from an option built like the one the list paints
        // with: the viewport's palette and state, the list's font and the row's rect.
        QListView *list = m_view->songList();
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.font = list->font();
        option.rect = list->visualRect(rowOf(u"a"_s));
        // The result pairs each chip's rect with its tag, in the song's tag order, so Alpha's
        // chips are rock then pop.
        const auto chips = m_view->rowDelegate()->chipRects(option, *m_view->model()->findSong(u"a"_s));
        QCOMPARE(chips.size(), 2);
        QCOMPARE(chips[1].second, u"pop"_s);
        // A click on the pop chip's centre must be taken by the chip, not by row selection.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, chips[1].first.center());
        QCOMPARE(m_view->model()->selectedTag(), u"pop"_s);
        // No song becomes selected: the click only filtered.
        QCOMPARE(m_view->model()->selectedSongId(), std::nullopt);
        // The same chip again clears the filter.
        option.rect = list->visualRect(rowOf(u"a"_s));
        const auto again = m_view->rowDelegate()->chipRects(option, *m_view->model()->findSong(u"a"_s));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, again[1].first.center());
        // Clicking the chip of the tag already filtered clears the filter.
        QCOMPARE(m_view->model()->selectedTag(), std::nullopt);
    }

    // Every row shows its date, whether the stored time carries a zone or not; a screen reader
    // reads it with the rest of the row.
    void rowsShowTheirDates()
    {
        // The creation time is three hours and thirty seconds in the past, so every row should
        // round to 3 hours ago.
        const QDateTime made = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600 - 30);
        QJsonObject zoned = summary(u"a"_s, u"Alpha"_s, true, {u"rock"_s}, u"article"_s);
        // Alpha's time is written in UTC with an explicit +00:00 offset.
        zoned.insert(u"created_at"_s, QString(made.toString(u"yyyy-MM-ddTHH:mm:ss"_s) + u"+00:00"_s));
        zoned.insert(u"genre"_s, u"folk"_s);
        QJsonObject plain = summary(u"b"_s, u"Beta"_s);
        // Beta's time is the same clock reading with no offset at all.
        plain.insert(u"created_at"_s, made.toString(u"yyyy-MM-ddTHH:mm:ss"_s));
        QJsonObject utc = summary(u"c"_s, u"Gamma"_s);
        // Gamma's time is the same instant written as a +02:00 clock two hours ahead, with
        // milliseconds, so it must come out as the same relative date.
        utc.insert(u"created_at"_s, QString(made.addSecs(2 * 3600).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"+02:00"_s));
        showWith({zoned, plain, utc});
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_view->songList());
        QStringList read;
        for (int row = 0; row < 3; ++row)
            read.append(list->child(row)->text(QAccessible::Name));
        // A plain song reads as title and date only; empty parts add nothing to the name.
        QCOMPARE(read, (QStringList{u"Alpha, Favorite, Article, folk, Tags: rock, 3 hours ago"_s,
                                    u"Beta, 3 hours ago"_s, u"Gamma, 3 hours ago"_s}));
    }

    // A song without a title shows and is read as "Untitled".
    void untitledSongIsNamed()
    {
        // A summary with an empty title, no tags and the manual type.
        QJsonObject untitled = summary(u"u"_s, QString(), false, {}, u"manual"_s);
        showWith({untitled, summary(u"b"_s, u"Beta"_s)});
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_view->songList());
        // The screen reader gets Untitled, then the readable name of the manual type.
        QCOMPARE(list->child(0)->text(QAccessible::Name), u"Untitled, Written by hand"_s);
        // The row paints the word on its title line.
        QListView *view = m_view->songList();
        const QRect row = view->visualRect(rowOf(u"u"_s));
        // The row is grabbed as drawn on screen to prove the word is actually painted, not only
        // reported.
        const QImage painted = view->viewport()->grab(row).toImage();
        // The title the row code computes for this song is Untitled.
        QCOMPARE(SongListRow::shownTitle(*m_view->model()->findSong(u"u"_s)), u"Untitled"_s);
        // The title line holds dark text pixels.
        int inked = 0;
        const QColor text = view->palette().color(QPalette::Text);
        // Counts pixels in the top half of the row whose lightness is within 40 of the palette's
        // text colour; more than 20 such pixels means text was drawn on the title line.
        for (int x = 0; x < painted.width(); ++x)
            for (int y = 0; y < painted.height() / 2; ++y)
                if (qAbs(QColor(painted.pixel(x, y)).lightness() - text.lightness()) < 40)
                    ++inked;
        QVERIFY(inked > 20);
    }

    void rowDetails()
    {
        standardLibrary();
        // The person's cached contact name; a handle without one would show as stored.
        QCOMPARE(m_view->rowDelegate()->detailTexts(*m_view->model()->findSong(u"a"_s)),
                 (QStringList{u"folk"_s, u"Alice"_s}));
        // Alpha has a detail line and Gamma has none, so Alpha's row must be taller; the default
        // option is enough for comparing heights.
        QCOMPARE(m_view->rowDelegate()->sizeHint(QStyleOptionViewItem(), rowOf(u"a"_s)).height()
                     > m_view->rowDelegate()->sizeHint(QStyleOptionViewItem(), rowOf(u"c"_s)).height(),
                 true);
    }

    void rowMenu_data()
    {
        // Each row gives the song id and the favourite item's text and accessible name for that
        // song's current state.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("favoriteText");
        QTest::addColumn<QString>("favoriteLabel");
        // Alpha is not a favourite and Beta is, so the item offers the opposite of the current
        // state.
        QTest::newRow("not a favourite") << u"a"_s << u"Favorite"_s << u"Add to favorites"_s;
        QTest::newRow("a favourite") << u"b"_s << u"Unfavorite"_s << u"Remove from favorites"_s;
    }

    void rowMenu()
    {
        QFETCH(QString, id);
        QFETCH(QString, favoriteText);
        QFETCH(QString, favoriteLabel);
        standardLibrary();
        QMenu *menu = menuFor(id);
        QStringList items;
        // Separators are recorded as "-" so their positions count.
        for (QAction *a : menu->actions())
            items.append(a->isSeparator() ? u"-"_s : a->text());
        QCOMPARE(items, (QStringList{u"Open in Window"_s, u"-"_s, favoriteText, u"-"_s, u"Delete"_s}));
        // What a screen reader gets for the items.
        QAccessibleInterface *menuAccessible = QAccessible::queryAccessibleInterface(menu);
        QStringList names;
        QStringList hints;
        // The accessible children follow the actions one for one, separators included, which read
        // with empty names.
        for (int i = 0; i < menuAccessible->childCount(); ++i) {
            names.append(menuAccessible->child(i)->text(QAccessible::Name));
            hints.append(menuAccessible->child(i)->text(QAccessible::Description));
        }
        // Accessible names are fuller than the visible texts, for example Delete song for Delete.
        QCOMPARE(names, (QStringList{u"Open in separate window"_s, QString(), favoriteLabel, QString(), u"Delete song"_s}));
        QCOMPARE(hints, (QStringList{QString(), QString(), QString(), QString(),
                                     u"Permanently delete this song from the library"_s}));
        // The delete item must be a menu item whose accessible parent is the menu itself.
        QCOMPARE(menuAccessible->child(4)->role(), QAccessible::MenuItem);
        QCOMPARE(menuAccessible->child(4)->parent()->object(), menu);

        // Open in Window passes the row's id to the open callback and nothing else.
        action(menu, u"Open in Window"_s)->trigger();
        QCOMPARE(m_opened, QStringList{id});
        // The answer is set before triggering so the toggle request completes.
        m_backend->results.insert(u"toggle_favorite"_s, TestKit::json(R"({"favorited":true})"));
        action(menu, favoriteText)->trigger();
        // The request is sent asynchronously; exactly one toggle_favorite call must go out.
        QTRY_COMPARE(sentMethods().count(u"toggle_favorite"_s), 1);
        // Its parameters hold only the song's id, as compact JSON.
        QCOMPARE(m_backend->calls[sentMethods().indexOf(u"toggle_favorite"_s)].params->toJson(),
                 u"{\"id\":\"%1\"}"_s.arg(id).toUtf8());
    }

    void deleteAsksFirst_data()
    {
        // Each row gives the message box answer and whether a delete must follow; an empty answer
        // queues nothing, for the dismissed case.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("Delete") << u"Delete"_s << true;
        QTest::newRow("Cancel") << u"Cancel"_s << false;
        QTest::newRow("dismissed") << QString() << false;
    }

    void deleteAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        standardLibrary();
        // Gamma's full record is needed so selecting its row loads the detail pane.
        m_backend->keyedResults.insert(u"get_song:c"_s, LibraryTest::song(u"c"_s, u"Gamma"_s));
        // Selecting through the list's current index sets the model's selected song the way a
        // keyboard move does.
        m_view->songList()->setCurrentIndex(rowOf(u"c"_s));
        QTRY_VERIFY(m_view->model()->selectedSong().has_value());
        QCOMPARE(m_view->detailHost()->song()->title, u"Gamma"_s);
        // With no queued answer the message box seam returns none, which the view must treat as
        // not confirmed.
        if (!answer.isEmpty())
            m_seams->messageBoxes().nextAnswers = {answer};
        // Delete is the menu's last action.
        menuFor(u"c"_s)->actions().last()->trigger();
        // Exactly one question is asked, whatever the answer turns out to be.
        QCOMPARE(m_seams->messageBoxes().shown.size(), 1);
        const MessageBoxes::Message &asked = m_seams->messageBoxes().shown.first();
        QCOMPARE(asked.title, u"Delete this song?"_s);
        QCOMPARE(asked.text, u"Delete \u201CGamma\u201D?"_s); // the question in the box names the song
        QCOMPARE(asked.informativeText, u"This cannot be undone."_s);
        // Two buttons, the destructive one first and Cancel second.
        QCOMPARE(asked.buttons.size(), 2);
        QCOMPARE(asked.buttons[0].text, u"Delete"_s);
        QCOMPARE(asked.buttons[0].role, MessageBoxes::Role::Destructive);
        QCOMPARE(asked.buttons[1].text, u"Cancel"_s);
        QCOMPARE(asked.buttons[1].role, MessageBoxes::Role::Cancel);
        if (deleted) {
            // After confirming, the selection clears and the pane falls back to its placeholder
            // once the delete has gone out.
            QTRY_COMPARE(m_view->model()->selectedSong(), std::nullopt);
            QCOMPARE(sentMethods().count(u"delete_song"_s), 1);
            QCOMPARE(named<QStackedWidget>(u"songDetailPanel"_s)->currentWidget()->objectName(),
                     u"detailPlaceholder"_s);
            QCOMPARE(named<QLabel>(u"detailPlaceholderText"_s)->text(), u"Select a song to view it"_s);
        } else {
            // A short wait gives a delete wrongly started time to be sent before the absence is
            // checked.
            QTest::qWait(20);
            QCOMPARE(sentMethods().count(u"delete_song"_s), 0);
            // No delete may remain pending after a refusal.
            QCOMPARE(m_view->model()->pendingDeleteId(), std::nullopt);
            // The pane keeps showing the song.
            QCOMPARE(named<QStackedWidget>(u"songDetailPanel"_s)->currentWidget(), m_view->detailHost());
        }
    }

    // A song whose unsaved edits are open in another window: the delete question says so.
    // Edits that were saved (or a window only showing the song) change nothing in it.
    void deleteSaysTheSongIsEditedElsewhere_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("unsaved edits in another window") << true;
        QTest::newRow("shown in another window") << false;
    }

    void deleteSaysTheSongIsEditedElsewhere()
    {
        QFETCH(bool, edited);
        standardLibrary();
        // A separate song window on the same song, built over the same backend.
        Song gamma;
        gamma.id = u"c"_s;
        gamma.title = u"Gamma"_s;
        SongView other(gamma, m_backend.get());
        other.resize(600, 500);
        other.show();
        other.activateWindow();
        // The window must be active for the shortcut below to reach it.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        if (edited) {
            // Control+E switches the song window into editing.
            QTest::keyClick(&other, Qt::Key_E, Qt::ControlModifier);
            QVERIFY(other.isEditing());
            // Typing into whichever field editing focused gives the window unsaved changes.
            QTest::keyClicks(QApplication::focusWidget(), u" changed"_s);
            QVERIFY(other.hasUnsavedEdits());
        }
        // Cancel is queued so only the question is checked and nothing is deleted.
        m_seams->messageBoxes().nextAnswers = {u"Cancel"_s};
        menuFor(u"c"_s)->actions().last()->trigger();
        QCOMPARE(m_seams->messageBoxes().shown.size(), 1);
        // Only unsaved edits add the warning; a window that only shows the song leaves the
        // standard text.
        QCOMPARE(m_seams->messageBoxes().shown.first().informativeText,
                 edited ? u"This song is being edited in another window; its unsaved changes will be lost. "
                          u"This cannot be undone."_s
                        : u"This cannot be undone."_s);
        QCOMPARE(sentMethods().count(u"delete_song"_s), 0);
    }

    void selectionStaysWithTheUsersChoice_data()
    {
        // Each row names one event that must not move the selection away from Beta, picked with
        // the mouse.
        QTest::addColumn<QString>("happening");
        QTest::newRow("a song made on another screen") << u"made elsewhere"_s;
        QTest::newRow("a library import") << u"library import"_s;
        QTest::newRow("a search, then Escape") << u"search and Escape"_s;
        QTest::newRow("background reloads around it") << u"reloads"_s;
        QTest::newRow("its row filtered out and back") << u"filter"_s;
    }

    // Only the user's own act moves the selection; Backspace then asks about the song they picked.
    void selectionStaysWithTheUsersChoice()
    {
        QFETCH(QString, happening);
        betaPicked();
        const QJsonObject a = summary(u"a"_s, u"Alpha"_s);
        const QJsonObject b = summary(u"b"_s, u"Beta"_s);
        const QJsonObject c = summary(u"c"_s, u"Gamma"_s);
        // Another screen added a song at the top; the reload shifts Beta's row down by one.
        if (happening == u"made elsewhere"_s) {
            reloadWith({summary(u"n"_s, u"New"_s), a, b, c});
        } else if (happening == u"library import"_s) {
            // Import Library asks for a file first, so the dialog seam is given a path.
            m_seams->fileDialogs().nextAnswers = {u"/home/me/library.json"_s};
            m_backend->results.insert(u"import_library"_s, TestKit::json(R"({"imported":2,"skipped_duplicates":0})"));
            // The reload after import puts X first and Y between Beta and Gamma, moving Beta's
            // row.
            m_backend->results.insert(u"list_songs"_s, LibraryTest::list({summary(u"x"_s, u"X"_s), a, b,
                                                                          summary(u"y"_s, u"Y"_s), c}));
            // Index 5 is Import Library in the add menu.
            m_view->addMenu()->actions().at(5)->trigger();
            QTRY_COMPARE(named<QLabel>(u"importMessage"_s)->text(), u"Imported 2 songs (0 skipped)"_s);
            // Waits until the reload with five songs has been applied.
            QTRY_COMPARE(m_view->model()->filteredCount(), 5);
        } else if (happening == u"search and Escape"_s) {
            m_backend->keyedResults.insert(u"search_songs:gam"_s, LibraryTest::list({c}));
            QLineEdit *search = named<QLineEdit>(u"searchField"_s);
            QTest::keyClicks(search, u"gam"_s);
            QTest::keyClick(search, Qt::Key_Return);
            QTRY_COMPARE(named<QLabel>(u"songCount"_s)->text(), u"1 songs"_s);
            // The picked song is not among the results: no row is selected, the pane keeps it.
            QCOMPARE(selectedRows(), QStringList());
            QCOMPARE(shownTitle(), u"Beta"_s);
            // Escape in the search field clears the search and brings back the whole list, with
            // Beta's row selected again.
            QTest::keyClick(search, Qt::Key_Escape);
            QTRY_COMPARE(named<QLabel>(u"songCount"_s)->text(), u"3 songs"_s);
        } else if (happening == u"reloads"_s) {
            // Two reloads: the first drops Alpha and adds N1, the second adds songs before and
            // after, moving Beta's row both times.
            reloadWith({summary(u"n1"_s, u"N1"_s), b, c});
            reloadWith({summary(u"n2"_s, u"N2"_s), summary(u"n1"_s, u"N1"_s), b, c, summary(u"n3"_s, u"N3"_s)});
        } else if (happening == u"filter"_s) {
            // The manual segment hides every row here, Beta's included, and the list shows no
            // selection.
            QTest::mouseClick(named<QToolButton>(u"contentType-manual"_s), Qt::LeftButton);
            QCOMPARE(selectedRows(), QStringList());
            // Back to all types: Beta's row must be selected again.
            QTest::mouseClick(named<QToolButton>(u"contentType-all"_s), Qt::LeftButton);
        }
        // A short wait lets any selection change or extra load settle before the checks.
        QTest::qWait(20);
        QCOMPARE(m_view->model()->selectedSongId(), u"b"_s);
        QCOMPARE(selectedRows(), QStringList{u"b"_s});
        QCOMPARE(shownTitle(), u"Beta"_s);
        // Beta was loaded for the pane only once, by the original click: none of the events
        // reloaded or replaced it.
        QCOMPARE(loadedSongs(), QStringList{u"b"_s});

        // The list must have the focus for Backspace to reach its delete handling.
        focusList();
        m_seams->messageBoxes().nextAnswers = {u"Delete"_s};
        // Backspace must ask about Beta, the song the user picked, and not whatever now sits at
        // Beta's old row.
        QTest::keyClick(m_view->songList(), Qt::Key_Backspace);
        QCOMPARE(m_seams->messageBoxes().shown.size(), 1);
        QCOMPARE(m_seams->messageBoxes().shown[0].text, u"Delete \u201CBeta\u201D?"_s);
        QTRY_COMPARE(sentMethods().count(u"delete_song"_s), 1);
        // The delete call carries Beta's id and nothing else.
        QCOMPARE(m_backend->calls[sentMethods().indexOf(u"delete_song"_s)].params->toJson(), QByteArray(R"({"id":"b"})"));
    }

    // Delete and Backspace act only on the picked song while the list has the focus and shows
    // its row, and always ask first; a song the filter hides is never deleted by a key.
    void deleteKeyAsksOnlyAboutAShownFocusedSong_data()
    {
        // Each row gives where the focus is, the key pressed, the queued answer, and whether a
        // question and a delete must follow.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("Backspace on the list, Delete") << u"list"_s << int(Qt::Key_Backspace) << u"Delete"_s << true << true;
        QTest::newRow("Delete key on the list, Delete") << u"list"_s << int(Qt::Key_Delete) << u"Delete"_s << true << true;
        QTest::newRow("Backspace on the list, Cancel") << u"list"_s << int(Qt::Key_Backspace) << u"Cancel"_s << true << false;
        // Under a rock filter Beta's row is hidden though the pane still shows it; the key must do
        // nothing, whether the list or the chip has the focus.
        QTest::newRow("hidden by the tag filter, list focused") << u"hidden"_s << int(Qt::Key_Backspace) << u"Delete"_s << false << false;
        QTest::newRow("hidden by the tag filter, focus on a chip") << u"chip"_s << int(Qt::Key_Backspace) << u"Delete"_s << false << false;
        // On the type segment or the favourites star, Delete and Backspace belong to that control,
        // not to the song.
        QTest::newRow("focus on a type segment") << u"segment"_s << int(Qt::Key_Backspace) << u"Delete"_s << false << false;
        QTest::newRow("focus on the favourites star") << u"star"_s << int(Qt::Key_Delete) << u"Delete"_s << false << false;
    }

    void deleteKeyAsksOnlyAboutAShownFocusedSong()
    {
        QFETCH(QString, situation);
        QFETCH(int, key);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        // Beta's record is answered before the library is shown, so the click can load it.
        m_backend->keyedResults.insert(u"get_song:b"_s, LibraryTest::song(u"b"_s, u"Beta"_s));
        standardLibrary();
        clickRow(u"b"_s);
        QTRY_COMPARE(shownTitle(), u"Beta"_s);
        focusList();
        QWidget *target = m_view->songList();
        if (situation == u"hidden"_s || situation == u"chip"_s) {
            // Beta has only "pop": the "rock" filter hides its row and the pane keeps it.
            TagFilterChip *rock = nullptr;
            // The rock chip appears once the bar is built; the assignment inside QTRY keeps the
            // found chip.
            QTRY_VERIFY((rock = chipNamed(u"rock"_s)));
            QTest::mouseClick(rock, Qt::LeftButton);
            // One row remains, Alpha, the only song tagged rock.
            QTRY_COMPARE(m_view->model()->filteredCount(), 1);
            QCOMPARE(shownTitle(), u"Beta"_s);
            // Either the chip keeps the focus the click gave it, or the focus goes back to the
            // list, depending on the case.
            if (situation == u"chip"_s)
                target = rock;
            else
                focusList();
        } else if (situation == u"segment"_s) {
            target = named(u"contentType-all"_s);
        } else if (situation == u"star"_s) {
            target = named(u"favoritesFirst"_s);
        }
        // Each case ends by focusing its target and waiting until it holds the focus.
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        m_seams->messageBoxes().nextAnswers = {answer};
        // The key goes to the target, as the keyboard sends it to the focused widget.
        QTest::keyClick(target, Qt::Key(key));
        // A short wait lets a wrongly started question or delete happen before the counts are
        // read.
        QTest::qWait(20);
        QCOMPARE(m_seams->messageBoxes().shown.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(m_seams->messageBoxes().shown[0].text, u"Delete \u201CBeta\u201D?"_s);
        // The delete request is asynchronous, so it is awaited before its count is compared.
        if (deleted)
            QTRY_COMPARE(sentMethods().count(u"delete_song"_s), 1);
        QCOMPARE(sentMethods().count(u"delete_song"_s), deleted ? 1 : 0);
        // When nothing was deleted, the pane still shows Beta.
        if (!deleted)
            QCOMPARE(shownTitle(), u"Beta"_s);
    }

    // A right click opens the row's menu without selecting the row; deleting the shown song
    // from it leaves nothing selected.
    void rowMenuLeavesTheSelection()
    {
        betaPicked();
        // Two answers are queued, one for each delete below.
        m_seams->messageBoxes().nextAnswers = {u"Delete"_s, u"Delete"_s};

        QMenu *menu = rightClickRow(u"c"_s);
        QVERIFY(menu);
        // Opening the menu on Gamma leaves Beta as the only selected row and the model's selected
        // song.
        QCOMPARE(selectedRows(), QStringList{u"b"_s});
        QCOMPARE(m_view->model()->selectedSongId(), u"b"_s);
        // The reload after the delete answers without Gamma.
        m_backend->results.insert(u"list_songs"_s, LibraryTest::list({summary(u"a"_s, u"Alpha"_s),
                                                                      summary(u"b"_s, u"Beta"_s)}));
        choose(menu, u"Delete"_s);
        QTRY_COMPARE(m_view->model()->filteredCount(), 2);
        // The delete finishes once no delete is pending; Beta stays selected and shown.
        QTRY_COMPARE(m_view->model()->pendingDeleteId(), std::nullopt);
        QCOMPARE(selectedRows(), QStringList{u"b"_s});
        QCOMPARE(shownTitle(), u"Beta"_s);

        menu = rightClickRow(u"b"_s);
        QVERIFY(menu);
        // This time the song deleted is the one shown in the pane.
        m_backend->results.insert(u"list_songs"_s, LibraryTest::list({summary(u"a"_s, u"Alpha"_s)}));
        choose(menu, u"Delete"_s);
        QTRY_COMPARE(m_view->model()->filteredCount(), 1);
        // Deleting the selected song clears the selection and puts the placeholder in the pane.
        QTRY_COMPARE(m_view->model()->selectedSongId(), std::nullopt);
        QCOMPARE(named<QStackedWidget>(u"songDetailPanel"_s)->currentWidget()->objectName(), u"detailPlaceholder"_s);
        QCOMPARE(named<QLabel>(u"detailPlaceholderText"_s)->text(), u"Select a song to view it"_s);
        QCOMPARE(selectedRows(), QStringList());
        // No other song was loaded to replace Beta: the pane did not move on to a neighbour.
        QCOMPARE(loadedSongs(), QStringList{u"b"_s});
        QCOMPARE(sentMethods().count(u"delete_song"_s), 2);

        // With nothing selected, Backspace asks nothing and deletes nothing.
        focusList();
        QTest::keyClick(m_view->songList(), Qt::Key_Backspace);
        QTest::qWait(20);
        QCOMPARE(sentMethods().count(u"delete_song"_s), 2);
        // The count stays at the two questions from before: with nothing selected, Backspace asks
        // nothing.
        QCOMPARE(m_seams->messageBoxes().shown.size(), 2);
    }

    // The row a menu was opened on is marked while the menu stays open, and only then.
    void rowMenuMarksItsRow()
    {
        betaPicked();
        QListView *list = m_view->songList();
        // Grabs the row's area of the viewport as painted, for comparing before, during and after
        // the menu.
        const auto rowImage = [&](const QString &id) {
            return list->viewport()->grab(list->visualRect(rowOf(id))).toImage();
        };
        const QImage before = rowImage(u"c"_s);
        const QImage selectedBefore = rowImage(u"b"_s);
        // Right-clicking Gamma opens its menu while Beta stays selected.
        QMenu *menu = rightClickRow(u"c"_s);
        QVERIFY(menu);
        const QImage marked = rowImage(u"c"_s);
        QVERIFY(marked != before);
        // The edge of the row takes the highlight colour.
        const QColor highlight = list->palette().color(QPalette::Highlight);
        // The image's size is in device pixels; dividing by the device pixel ratio gives its size
        // in logical pixels.
        const QRect rect(QPoint(0, 0), marked.size() / marked.devicePixelRatio());
        // The sample is taken 2 logical pixels below the top edge at mid-width, scaled to device
        // pixels; the hue must be within 20 of the highlight's, or the colour must equal it
        // exactly.
        const QColor edge = marked.pixelColor(QPoint(rect.width() / 2, 2) * marked.devicePixelRatio());
        QVERIFY2(qAbs(edge.hue() - highlight.hue()) < 20 || edge == highlight, qPrintable(edge.name()));
        // Beta's row is painted exactly as before: the mark is not a second selection.
        QCOMPARE(rowImage(u"b"_s), selectedBefore);
        QCOMPARE(selectedRows(), QStringList{u"b"_s});

        // Escape closes the menu; once no popup is active Gamma's row must paint as before.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTRY_COMPARE(rowImage(u"c"_s), before);
    }

    void doubleClickOpensTheSongWindow()
    {
        standardLibrary();
        QListView *list = m_view->songList();
        // The point is 40 pixels right of the row's centre, on Beta's row.
        const QPoint centre = list->visualRect(rowOf(u"b"_s)).center() + QPoint(40, 0);
        // The single click first, as a real double click starts with one, then the double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
        // One open request for Beta; the first click alone opens nothing.
        QCOMPARE(m_opened, QStringList{u"b"_s});
    }

    // Tab into the list: the row read as current is the selected one (the detail shows it);
    // Return opens the focused row's song, as a double click does.
    void tabInSelectsAndReturnOpens()
    {
        standardLibrary();
        // Records for Alpha and Beta so moving through the rows can load each.
        m_backend->keyedResults.insert(u"get_song:a"_s, LibraryTest::song(u"a"_s, u"Alpha"_s));
        m_backend->keyedResults.insert(u"get_song:b"_s, LibraryTest::song(u"b"_s, u"Beta"_s));
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QListView *list = m_view->songList();
        // Walks the focus chain back from the list to the nearest widget that takes Tab focus and
        // is visible and enabled, the place a user tabs from.
        QWidget *before = list->previousInFocusChain();
        while (!((before->focusPolicy() & Qt::TabFocus) && before->isVisible() && before->isEnabled()))
            before = before->previousInFocusChain();
        before->setFocus(Qt::TabFocusReason);
        // One Tab from there must land on the list.
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        const QModelIndex current = list->selectionModel()->currentIndex();
        // Tabbing in makes the first row, Alpha, current, selects it and loads it into the pane.
        QCOMPARE(current, rowOf(u"a"_s));
        QVERIFY(list->selectionModel()->isSelected(current));
        QCOMPARE(m_view->model()->selectedSongId(), std::optional<QString>(u"a"_s));
        QTRY_COMPARE(m_view->detailHost()->song()->title, u"Alpha"_s);

        // Down moves the selection to Beta.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(m_view->model()->selectedSongId(), std::optional<QString>(u"b"_s));
        // Return opens the current row's song, as a double click does.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(m_opened, QStringList{u"b"_s});
        // Enter on the keypad opens it a second time.
        QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_opened, (QStringList{u"b"_s, u"b"_s}));
        // The list keeps the focus after opening, so further keys still reach it.
        QCOMPARE(QApplication::focusWidget(), list);
    }

    void keysOnTheListPanel()
    {
        standardLibrary();
        QListView *list = m_view->songList();
        QLineEdit *search = named<QLineEdit>(u"searchField"_s);
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());

        // Upper-case F does nothing; "f" moves to the search field.
        QTest::keyClick(list, 'F', Qt::ShiftModifier);
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_F);
        QTRY_VERIFY(search->hasFocus());

        // Typing alone searches nothing; Escape clears the text and reloads.
        QTest::keyClicks(search, u"fall"_s);
        QCOMPARE(search->text(), u"fall"_s);
        QCOMPARE(sentMethods().count(u"search_songs"_s), 0);
        QVERIFY(named(u"clearSearch"_s)->isVisible());
        // The list_songs count before Escape, to show that Escape causes exactly one reload.
        const qsizetype reloads = sentMethods().count(u"list_songs"_s);
        QTest::keyClick(search, Qt::Key_Escape);
        // Escape empties the field and the model's search text at once; the reload follows
        // asynchronously.
        QCOMPARE(search->text(), QString());
        QCOMPARE(m_view->model()->searchText(), QString());
        QTRY_COMPARE(sentMethods().count(u"list_songs"_s), reloads + 1);
        // With the text gone the clear button is hidden again.
        QVERIFY(!named(u"clearSearch"_s)->isVisible());

        // Backspace on the list asks about the selected song before deleting it.
        m_backend->keyedResults.insert(u"get_song:a"_s, LibraryTest::song(u"a"_s, u"Alpha"_s));
        list->setFocus();
        // Alpha is made current with the list focused, so Backspace has a selected, shown row to
        // act on.
        list->setCurrentIndex(rowOf(u"a"_s));
        QTRY_VERIFY(m_view->model()->selectedSong().has_value());
        m_seams->messageBoxes().nextAnswers = {u"Delete"_s};
        QTest::keyClick(list, Qt::Key_Backspace);
        // One question; the queued Delete lets the delete go out and clear the selection.
        QCOMPARE(m_seams->messageBoxes().shown.size(), 1);
        QTRY_COMPARE(m_view->model()->selectedSongId(), std::nullopt);
        QCOMPARE(sentMethods().count(u"delete_song"_s), 1);
    }

    void searchOnReturnAndClear()
    {
        standardLibrary();
        // The answer is keyed for the query beta.
        m_backend->keyedResults.insert(u"search_songs:beta"_s, LibraryTest::list({summary(u"b"_s, u"Beta"_s)}));
        QLineEdit *search = named<QLineEdit>(u"searchField"_s);
        QLabel *count = named<QLabel>(u"songCount"_s);
        // The count label's top edge in the view before any search.
        const int countTop = count->mapTo(m_view.get(), QPoint()).y();
        QTest::keyClicks(search, u"beta"_s);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(count->text(), u"1 songs"_s);
        // The clear button's arrival moves nothing below the search row.
        QTRY_VERIFY(named(u"clearSearch"_s)->isVisible());
        // Its arrival leaves the count label where it was.
        QCOMPARE(count->mapTo(m_view.get(), QPoint()).y(), countTop);
        QTest::mouseClick(named<QToolButton>(u"clearSearch"_s), Qt::LeftButton);
        // The click empties the field at once; the full list returns after the reload.
        QCOMPARE(search->text(), QString());
        QTRY_COMPARE(named<QLabel>(u"songCount"_s)->text(), u"3 songs"_s);
    }

    // A song deleted from a search's results: the other results stay, the search with them.
    void deleteInsideASearchKeepsTheResults()
    {
        standardLibrary();
        // The query ta matches Beta and Gamma, both answered here.
        m_backend->keyedResults.insert(u"search_songs:ta"_s,
                                       LibraryTest::list({summary(u"b"_s, u"Beta"_s), summary(u"c"_s, u"Gamma"_s)}));
        QLineEdit *search = named<QLineEdit>(u"searchField"_s);
        QTest::keyClicks(search, u"ta"_s);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(named<QLabel>(u"songCount"_s)->text(), u"2 songs"_s);
        // The backend holds two songs after the delete; the reload that follows it brings them.
        m_backend->results.insert(u"list_songs"_s,
                                  LibraryTest::list({summary(u"a"_s, u"Alpha"_s), summary(u"c"_s, u"Gamma"_s)}));
        m_seams->messageBoxes().nextAnswers = {u"Delete"_s};
        // Beta is deleted from its row menu while the search results are shown.
        choose(rightClickRow(u"b"_s), u"Delete"_s);
        QTRY_COMPARE(sentMethods().count(u"delete_song"_s), 1);
        // The delete has finished once no delete is pending.
        QTRY_COMPARE(m_view->model()->pendingDeleteId(), std::nullopt);
        // Only Gamma remains: Alpha, returned by the reload, is kept out because the search still
        // holds.
        QCOMPARE(m_view->model()->filteredSongs().size(), 1);
        QCOMPARE(m_view->model()->filteredSongs().first().id, u"c"_s);
        QCOMPARE(named<QLabel>(u"songCount"_s)->text(), u"1 songs"_s);
        // The search text is still in the field.
        QCOMPARE(search->text(), u"ta"_s);
    }

    // A save changes a song's tags, not the number of songs: the bar follows the tags.
    void tagBarFollowsTheSongsTags()
    {
        standardLibrary();
        // Reads the chips' tags in the bar's current order.
        const auto chipTags = [this] {
            QStringList tags;
            for (TagFilterChip *chip : m_view->tagChips())
                tags.append(chip->tag());
            return tags;
        };
        QCOMPARE(chipTags(), (QStringList{u"All"_s, u"pop"_s, u"rock"_s}));
        // Same three songs: Alpha drops rock and Gamma gains jazz.
        reloadWith({summary(u"a"_s, u"Alpha"_s, false, {u"pop"_s}, u"article"_s),
                    summary(u"b"_s, u"Beta"_s, true, {u"pop"_s}), summary(u"c"_s, u"Gamma"_s, false, {u"jazz"_s})});
        // The bar follows the new set of tags, rock gone and jazz added, though the number of
        // songs is unchanged.
        QTRY_COMPARE(chipTags(), (QStringList{u"All"_s, u"jazz"_s, u"pop"_s}));
        // The new chip filters: only Gamma carries jazz.
        QTest::mouseClick(chipNamed(u"jazz"_s), Qt::LeftButton);
        QCOMPARE(m_view->model()->filteredSongs().size(), 1);
        QCOMPARE(m_view->model()->filteredSongs().first().id, u"c"_s);
    }

    // Until the list's first answer there is no count to read, only the loading view.
    void noCountBeforeTheFirstAnswer()
    {
        m_backend->results.insert(u"list_songs"_s, LibraryTest::list({summary(u"a"_s, u"Alpha"_s)}));
        // The first load is held so the view stays in its loading state.
        m_backend->held.insert(u"list_songs"_s);
        m_view->show();
        QTRY_VERIFY(m_view->model()->isLoading());
        QLabel *count = named<QLabel>(u"songCount"_s);
        // isVisibleTo checks the label against the view, so a hidden count is caught even though
        // the view itself is shown.
        QVERIFY(!count->isVisibleTo(m_view.get()));
        QCOMPARE(currentListPage()->objectName(), u"loadingView"_s);
        m_backend->held.clear();
        QTRY_VERIFY(count->isVisibleTo(m_view.get()));
        // The count appears with the first answer and reads its number.
        QCOMPARE(count->text(), u"1 songs"_s);
    }

    // Escape after a search: the whole list is back with the chosen song in view.
    void escapeAfterASearchShowsTheSelection()
    {
        QList<QJsonObject> songs;
        // Thirty songs, each with a full record so any one can be loaded into the pane.
        for (int i = 0; i < 30; ++i) {
            const QString id = QString::number(i);
            songs.append(summary(id, u"Song %1"_s.arg(i)));
            m_backend->keyedResults.insert(u"get_song:"_s + id, LibraryTest::song(id, u"Song %1"_s.arg(i)));
        }
        // At 400 pixels high the list cannot show all thirty rows.
        m_view->resize(1000, 400);
        showWith(songs);
        // The search for song 27 answers with that single song.
        m_backend->keyedResults.insert(u"search_songs:song 27"_s, LibraryTest::list({summary(u"27"_s, u"Song 27"_s)}));
        QLineEdit *search = named<QLineEdit>(u"searchField"_s);
        QTest::keyClicks(search, u"song 27"_s);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(named<QLabel>(u"songCount"_s)->text(), u"1 songs"_s);
        // Song 27 is picked from the one-row result.
        clickRow(u"27"_s);
        QCOMPARE(selectedRows(), QStringList{u"27"_s});

        // Escape pressed on the list, not in the search field, also ends the search.
        QTest::keyClick(m_view->songList(), Qt::Key_Escape);
        QTRY_COMPARE(named<QLabel>(u"songCount"_s)->text(), u"30 songs"_s);
        // All thirty rows return with song 27 still selected.
        QCOMPARE(selectedRows(), QStringList{u"27"_s});
        QListView *list = m_view->songList();
        // The list scrolls so row 27 lies fully inside the viewport.
        QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(rowOf(u"27"_s))));
    }

    void importsGoThroughTheFileDialogs_data()
    {
        QTest::addColumn<int>("item"); // index in the add menu
        // The file type filter the open dialog must be asked with.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("method");
        // The backend's answer for that import.
        QTest::addColumn<QByteArray>("answer");
        // The status message shown after success.
        QTest::addColumn<QString>("message");
        QTest::newRow("Import File...") << 2 << u"Song files (*.txt *.md *.json)"_s << u"import_song_file"_s
                                        << QByteArray(R"({"id":"n","title":"New"})") << u"Imported!"_s;
        QTest::newRow("Import Audio...") << 3 << u"Audio files (*.mp3 *.wav *.aiff *.aif *.aifc *.flac *.m4a)"_s
                                         << u"analyze_audio"_s << QByteArray(R"({"analysis":{},"song":{"id":"n"}})")
                                         << u"Audio imported!"_s;
        QTest::newRow("Import Library...")
            << 5 << u"JSON (*.json)"_s << u"import_library"_s << QByteArray(R"({"imported":2,"skipped_duplicates":1})")
            << u"Imported 2 songs (1 skipped)"_s;
    }

    void importsGoThroughTheFileDialogs()
    {
        QFETCH(int, item);
        QFETCH(QString, filter);
        QFETCH(QString, method);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        // An empty library is enough: only the import path is checked.
        showWith({});
        QAction *menuItem = m_view->addMenu()->actions().at(item);

        // Cancelled: nothing starts.
        menuItem->trigger();
        // The dialog was still asked for, once, with this item's filter.
        QCOMPARE(m_seams->fileDialogs().requests.size(), 1);
        QCOMPARE(m_seams->fileDialogs().requests[0].filter, filter);
        QCOMPARE(sentMethods().count(method), 0);

        // Now a file is chosen and the import's answer is held.
        m_seams->fileDialogs().nextAnswers = {u"/home/me/in.file"_s};
        m_backend->results.insert(method, TestKit::json(answer));
        m_backend->held.insert(method);
        menuItem->trigger();
        QToolButton *add = named<QToolButton>(u"addMenuButton"_s);
        // The add button is disabled while the import runs, so no second import starts.
        QTRY_VERIFY(!add->isEnabled());
        m_backend->held.clear();
        // Releasing the answer re-enables it.
        QTRY_VERIFY(add->isEnabled());
        QLabel *status = named<QLabel>(u"importMessage"_s);
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), message);
        // A success message is drawn in the green the colour module provides.
        QCOMPARE(status->palette().color(status->foregroundRole()), Color::green());
    }

    // A long error is shown whole, over several lines, and stays to be read.
    void longErrorShowsWhole()
    {
        showWith({});
        // The backend fails import_song_file with a server error carrying this long text.
        m_backend->serverMessage = u"The song file could not be read because its text is not valid UTF-8 and "
                                   u"no other encoding could be recognised; save it as UTF-8 and try again"_s;
        m_backend->failures.insert(u"import_song_file"_s, RPCClientError::Case::serverError);
        // The file dialog returns a path, so the import is started and fails.
        m_seams->fileDialogs().nextAnswers = {u"/home/me/broken.txt"_s};
        TestKit::FailureProbe probe;
        m_view->addMenu()->actions().at(2)->trigger();
        QLabel *status = named<QLabel>(u"importMessage"_s);
        // The message shows the failure with a fixed prefix ahead of the backend's text.
        QTRY_VERIFY(status->text().startsWith(u"Import failed: "_s));
        QTRY_VERIFY(status->isVisible());
        // A failure reads as one: in the error colour, not the green of "Imported!", in view
        // and announced.
        QTRY_VERIFY2(probe.faults(status).isEmpty(), qPrintable(probe.faults(status).join(u"; "_s)));
        // The whole wrapped text fits the label's contents rect, with no line or word cut off.
        const QRect room = status->contentsRect();
        const QRect needed = status->fontMetrics().boundingRect(room, Qt::TextWordWrap, status->text());
        QVERIFY2(needed.height() <= room.height() && needed.width() <= room.width(),
                 qPrintable(u"needs %1x%2, has %3x%4"_s.arg(needed.width()).arg(needed.height()).arg(room.width()).arg(
                     room.height())));
        // The label ends inside the list panel and does not spill past it.
        QVERIFY(status->geometry().right() < m_view->listPanel()->width());
        // Waiting longer than the time an import message is kept must leave the error visible.
        QTest::qWait(LibraryModel::importMessageMs + 200);
        QVERIFY(status->isVisible());
    }

    // A row's chips keep the tag colours on a plain row and read on the selection's highlight.
    void rowChipColours()
    {
        // Relative luminance: each sRGB channel is linearised, then weighted 0.2126, 0.7152 and
        // 0.0722.
        const auto luminance = [](const QColor &c) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        // Lays a translucent colour over an opaque one: at alpha 0.3, the top colour gives 30% of
        // each channel and the background 70%.
        const auto over = [](const QColor &top, const QColor &below) {
            const double a = top.alphaF();
            return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                                    float(top.greenF() * a + below.greenF() * (1 - a)),
                                    float(top.blueF() * a + below.blueF() * (1 - a)));
        };
        QStringList tags; // one tag for each palette colour
        // Single letters a to z, keeping one tag for each palette colour the first time it
        // appears, so every colour is tried once.
        for (char16_t letter = u'a'; letter <= u'z'; ++letter) {
            const QString tag(QChar{letter});
            if (std::none_of(tags.cbegin(), tags.cend(),
                             [&tag](const QString &t) { return TagColors::index(t) == TagColors::index(tag); }))
                tags.append(tag);
        }
        // The letters reach ten distinct colours.
        QCOMPARE(tags.size(), 10);
        QStyleOptionViewItem option;
        option.initFrom(m_view->songList()->viewport());
        // A second palette with the brand accent as highlight and white highlighted text, checked
        // as well as the default one.
        QPalette brand = option.palette;
        brand.setColor(QPalette::Highlight, Color::brandAccent());
        brand.setColor(QPalette::HighlightedText, Qt::white);
        for (const QPalette &palette : {option.palette, brand}) {
            option.palette = palette;
            for (const QString &tag : std::as_const(tags)) {
                for (const bool active : {false, true}) {
                    // The selected state is cleared first, so the plain case does not inherit the
                    // selection from the previous pass.
                    option.state &= ~QStyle::State_Selected;
                    const SongListRow::ChipInk plain = SongListRow::chipInk(option, tag, active);
                    QCOMPARE(plain.text, TagColors::color(tag));
                    // On a plain row the chip's text is the tag colour and its fill the same
                    // colour at 30% opacity when active and 12% when not.
                    QCOMPARE(plain.fill, Color::withOpacity(TagColors::color(tag), active ? 0.3 : 0.12));
                    option.state |= QStyle::State_Selected;
                    const SongListRow::ChipInk selected = SongListRow::chipInk(option, tag, active);
                    // On a selected row the fill is laid over the highlight to get the colour the
                    // text actually sits on.
                    const QColor ground = over(selected.fill, palette.color(QPalette::Highlight));
                    const double lighter = std::max(luminance(selected.text), luminance(ground));
                    const double darker = std::min(luminance(selected.text), luminance(ground));
                    // The contrast ratio (lighter + 0.05) / (darker + 0.05) must reach 4.5; white
                    // on black, for example, gives 1.05 / 0.05 = 21.
                    QVERIFY2((lighter + 0.05) / (darker + 0.05) >= 4.5, qPrintable(tag));
                }
            }
        }
    }

    // Chips that do not fit beside the date are shortened or counted, never cut off.
    void longRowTagsMakeRoom()
    {
        // Five tags, two of them long, so narrow rows cannot show all of them.
        QJsonObject song = summary(u"a"_s, u"Alpha"_s, false,
                                   {u"late-night-train-to-nowhere"_s, u"acoustic-demo-take"_s, u"melancholy"_s,
                                    u"city"_s, u"rain"_s});
        // A fixed creation time gives the date at the row's right end a known width.
        song.insert(u"created_at"_s, u"2024-05-01T21:00:00+00:00"_s);
        showWith({song});
        const SongSummary &entry = *m_view->model()->findSong(u"a"_s);
        QStyleOptionViewItem option;
        option.initFrom(m_view->songList()->viewport());
        option.font = m_view->songList()->font();
        // 250 and 320 pixels are narrow rows, 1200 is a wide one.
        for (const int width : {250, 320, 1200}) {
            option.rect = QRect(0, 0, width, 60);
            const auto chips = m_view->rowDelegate()->chipRects(option, entry);
            QVERIFY(!chips.isEmpty());
            // The date stands at the right end; the chips stay clear of it.
            const int dateWidth =
                QFontMetrics(TextStyles::font(TextStyle::Caption2, option.font))
                    .horizontalAdvance(SongListRow::formatDate(*entry.createdAt));
            for (qsizetype i = 0; i < chips.size(); ++i) {
                // Chips keep the song's tag order and never overlap.
                QCOMPARE(chips[i].second, entry.tags->at(i));
                QVERIFY2(chips[i].first.right() < width - 8 - dateWidth, qPrintable(QString::number(width)));
                if (i > 0)
                    QVERIFY(chips[i].first.left() > chips[i - 1].first.right());
            }
            // The more text counts the tags without a chip: three chips of five give +2.
            QCOMPARE(m_view->rowDelegate()->moreText(option, entry), u"+"_s + QString::number(5 - chips.size()));
            // Every chip but the last shows its whole tag; the last is shortened only without room.
            const QStringList labels = m_view->rowDelegate()->chipLabels(option, entry);
            QCOMPARE(labels.size(), chips.size());
            for (qsizetype i = 0; i + 1 < labels.size(); ++i)
                QCOMPARE(labels[i], chips[i].second);
            // The last label is either the whole tag or a shortened one ending in an ellipsis.
            QVERIFY(labels.last() == chips.last().second || labels.last().endsWith(u"…"_s));
        }
        // With room, the first four tags whole and "+1".
        option.rect = QRect(0, 0, 1200, 60);
        // At 1200 pixels the first four tags show whole and the fifth is counted as +1.
        QCOMPARE(m_view->rowDelegate()->chipLabels(option, entry), entry.tags->mid(0, 4));
        QCOMPARE(m_view->rowDelegate()->moreText(option, entry), u"+1"_s);
        // Short tags are never shortened, whatever their measured width rounds to.
        for (const QString &tag : {u"tag0"_s, u"tag1"_s, u"tag4"_s, u"rock"_s, u"wistful"_s, u"i"_s, u"W"_s}) {
            SongSummary one = entry;
            one.tags = QStringList{tag};
            // At 275 pixels, a single short tag, narrow or wide, always shows whole.
            option.rect = QRect(0, 0, 275, 60);
            QCOMPARE(m_view->rowDelegate()->chipLabels(option, one), QStringList{tag});
        }
    }

    void exportGoesThroughTheSavePanel()
    {
        showWith({summary(u"a"_s, u"Alpha"_s, false, {u"x"_s}), summary(u"b"_s, u"Beta"_s)});
        // A tag filter that shows only Alpha; the export still covers what the backend returns.
        m_view->model()->setSelectedTag(u"x"_s);
        // The export content holds two songs, which the success message counts.
        m_backend->results.insert(u"export_library"_s, JSONValue::object({{u"content"_s, u"{\"songs\":[{},{}]}"_s}}));
        // A temporary directory, removed when the test ends, holds the exported file.
        QTemporaryDir dir;
        const QString target = dir.filePath(u"out.json"_s);
        // The save dialog answers with the target path.
        m_seams->fileDialogs().nextAnswers = {target};
        // Export is the add menu's last item.
        m_view->addMenu()->actions().last()->trigger();
        QTRY_COMPARE(named<QLabel>(u"importMessage"_s)->text(), u"Exported 2 songs!"_s);
        const TestFileDialogs::Request &asked = m_seams->fileDialogs().requests.first();
        // A save dialog, not an open one, with a suggested name and the JSON filter.
        QCOMPARE(asked.kind, TestFileDialogs::Kind::SaveFile);
        QCOMPARE(asked.suggestedName, u"lyrantis-library-export.json"_s);
        QCOMPARE(asked.filter, u"JSON (*.json)"_s);
        // The file exists afterwards, so the view wrote the exported content to the chosen path.
        QVERIFY(QFile::exists(target));
    }

    // Files dragged in and dropped on the list panel.
    void drop(const QList<QUrl> &urls)
    {
        // Files are dropped on the list panel, the widget that must accept them.
        QWidget *panel = m_view->listPanel();
        QMimeData data;
        data.setUrls(urls);
        // Drag enter comes first; without accepting it no drop would be delivered.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &enter);
        QVERIFY(enter.isAccepted());
        // The drop at the same point must be accepted too.
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &dropped);
        QVERIFY(dropped.isAccepted());
    }

    void dropsImportLocalFilesOnly()
    {
        showWith({});
        // A remote URL is accepted as a drop but starts no import.
        drop({QUrl(u"https://example.com/song.txt"_s)});
        QTest::qWait(20);
        QCOMPARE(sentMethods().count(u"import_song_file"_s), 0);

        m_backend->results.insert(u"import_song_file"_s, TestKit::json(R"({"id":"d","title":"Dropped"})"));
        // A local file whose extension is in upper case is still imported.
        drop({QUrl::fromLocalFile(u"/home/me/song.TXT"_s)});
        QTRY_COMPARE(sentMethods().count(u"import_song_file"_s), 1);
        QTRY_COMPARE(named<QLabel>(u"importMessage"_s)->text(), u"Imported!"_s);
        // The imported song becomes the selected song.
        QCOMPARE(m_view->model()->selectedSongId(), u"d"_s);
    }

    // A thousand files: a few imports at a time, one reload at the end, the selection untouched.
    void dropOfManyFiles()
    {
        betaPicked();
        QList<QUrl> urls;
        // A thousand song files plus one image, which is not imported.
        for (int i = 0; i < 1000; ++i)
            urls.append(QUrl::fromLocalFile(u"/home/me/drop/song%1.txt"_s.arg(i)));
        urls.append(QUrl::fromLocalFile(u"/home/me/drop/cover.png"_s));
        m_backend->results.insert(u"import_song_file"_s, TestKit::json(R"({"id":"d","title":"Dropped"})"));
        // The imports are held so the number in flight at once can be counted.
        m_backend->held.insert(u"import_song_file"_s);
        // The list_songs count before the drop, to prove one reload follows the whole batch.
        const qsizetype reloads = sentMethods().count(u"list_songs"_s);
        QToolButton *add = named<QToolButton>(u"addMenuButton"_s);
        QLabel *status = named<QLabel>(u"importMessage"_s);

        drop(urls);
        // Only dropImportsAtOnce imports go out while the first ones are held.
        QTRY_COMPARE(sentMethods().count(u"import_song_file"_s), LibraryModel::dropImportsAtOnce);
        // After a further wait the number is unchanged: no more start until some finish.
        QTest::qWait(50);
        QCOMPARE(sentMethods().count(u"import_song_file"_s), LibraryModel::dropImportsAtOnce);
        QVERIFY(!add->isEnabled());
        m_backend->held.clear();
        // All imports are let through; the add button is re-enabled when the batch is done, within
        // a generous timeout.
        QTRY_VERIFY_WITH_TIMEOUT(add->isEnabled(), 20000);
        // Every text file was imported, and the image never was.
        QCOMPARE(sentMethods().count(u"import_song_file"_s), 1000);
        // One reload for the whole batch, not one per file.
        QCOMPARE(sentMethods().count(u"list_songs"_s), reloads + 1);
        QTRY_COMPARE(status->text(), u"Imported!"_s);
        // The selection and the pane are untouched: Beta is still selected and was loaded once.
        QCOMPARE(m_view->model()->selectedSongId(), u"b"_s);
        QCOMPARE(selectedRows(), QStringList{u"b"_s});
        QCOMPARE(loadedSongs(), QStringList{u"b"_s});

        // A failure keeps its message; the others are reloaded all the same.
        m_backend->keyedFailures.insert(u"import_song_file:/home/me/drop/bad.md"_s,
                                        RPCClientError::Case::invalidResponse);
        drop({QUrl::fromLocalFile(u"/home/me/drop/one.txt"_s), QUrl::fromLocalFile(u"/home/me/drop/bad.md"_s),
              QUrl::fromLocalFile(u"/home/me/drop/two.json"_s)});
        // The other two files are imported and the list reloaded once more.
        QTRY_COMPARE(sentMethods().count(u"list_songs"_s), reloads + 2);
        QTRY_VERIFY(add->isEnabled());
        // The failure's message stays in the status line after the batch.
        QCOMPARE(status->text(), u"Import failed: Invalid response from backend."_s);
        // A failed batch does not change the selection either.
        QCOMPARE(m_view->model()->selectedSongId(), u"b"_s);
    }

    void newSongSheetSelectsTheCreatedSong()
    {
        showWith({});
        // New Song is the add menu's first item and opens the sheet.
        m_view->addMenu()->actions().first()->trigger();
        NewSongSheet *sheet = m_view->newSongSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        // The created song's record and the get_song answer share an id, so the pane can load the
        // new song.
        m_backend->results.insert(u"create_song"_s, LibraryTest::song(u"m"_s, u"By Hand"_s));
        m_backend->keyedResults.insert(u"get_song:m"_s, LibraryTest::song(u"m"_s, u"By Hand"_s));
        // The title is typed into the sheet's title field before Create is clicked.
        QTest::keyClicks(sheet->findChild<QLineEdit *>(u"titleField"_s), u"By Hand"_s);
        QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
        // The sheet closes once the song is created.
        QTRY_VERIFY(!m_view->newSongSheet());
        // The new song becomes the selected song and is shown in the pane.
        QCOMPARE(m_view->model()->selectedSongId(), u"m"_s);
        QCOMPARE(m_view->detailHost()->song()->title, u"By Hand"_s);
    }
};

TESTKIT_GUI_MAIN(TestLibraryView)
#include "tst_libraryview.moc"
