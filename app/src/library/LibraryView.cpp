/*
 * The library screen: a song-list panel and a detail pane side by side in a splitter. The panel
 * holds search, the add menu, filters, a sideways tag-chip bar, import status, failure notices,
 * and a stack of loading, list, empty and blank pages. The detail stack shows a placeholder, the
 * selected song, or a load failure. User input goes to LibraryModel through its setters; the
 * model's change signals call refresh methods that rebuild the shown state from the model alone,
 * so any refresh can run at any time. m_syncing and the model's isApplying keep selection changes
 * made by code from being written back to the model. One event filter handles wheel, key, mouse,
 * focus and drop events for the panel, list, viewport, tag bar and chips.
 */
#include "LibraryView.h"

#include "AccessibleMenuItem.h"
#include "LibraryPlaceholder.h"
#include "NewSongSheet.h"
#include "SongDetailHost.h"
#include "SongListRow.h"
#include "TagColors.h"
#include "TagFilterChip.h"
#include "bridge/BackendViewModel.h"
#include "bridge/ContactResolver.h"
#include "core/LibraryModel.h"
#include "song/SongView.h"
#include "ui/Divider.h"
#include "ui/Color.h"
#include "ui/FailureNotice.h"
#include "ui/FocusChain.h"
#include "ui/Icons.h"
#include "ui/Labels.h"
#include "ui/ProgressSpinner.h"
#include "ui/SymbolView.h"
#include "ui/MenuButtonAccessible.h"
#include "ui/TextStyles.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

// A fixed colour for the favourites star icon, not taken from the palette.
const QColor starYellow(0xFF, 0xCC, 0x00);

// Symbols are sized to the font's ascent so they line up with text in that style.
int symbolSize(TextStyle style)
{
    return QFontMetrics(TextStyles::font(style)).ascent();
}

// One segment of the source-type picker. value is what the model filters by. A segment shows
// either text or a symbol, and accessibleName names it for screen readers in both cases.
struct Segment
{
    const char *value;
    const char *text;
    const char *symbol;
    const char *accessibleName;
};

// The order here is the left-to-right order of the buttons. Only "all" shows text; the others show
// icons.
constexpr Segment segments[] = {
    {"all", "All", nullptr, "All"},
    {"conversation", nullptr, "bubble.left.and.bubble.right", "Conversations"},
    {"article", nullptr, "antenna.radiowaves.left.and.right", "Articles"},
    {"manual", nullptr, "pencil", "Written by hand"},
};

} // namespace

LibraryView::LibraryView(BackendViewModel *backend, ContactResolver *contactResolver, OpenSongWindow openSongWindow,
                         QWidget *parent, Seams seams)
    : QWidget(parent),
      m_backend(backend),
      m_contactResolver(contactResolver),
      m_openSongWindow(std::move(openSongWindow)),
      m_seams(std::move(seams)),
      m_model(new LibraryModel(backend, this))
{
    // m_model already exists from the initializer list, so the builders below can wire their
    // widgets to it. makeSearchRow and makeFilterToolbar parent their widgets to m_panel, so the
    // panel must be created before they are called.
    setObjectName(u"LibraryView"_s);
    setWindowTitle(u"Library"_s);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(u"librarySplit"_s);
    // Neither side can be dragged shut. The panel stays between 250 and 400 pixels wide.
    split->setChildrenCollapsible(false);

    m_panel = new QWidget(split);
    m_panel->setObjectName(u"songListPanel"_s);
    m_panel->setMinimumWidth(250);
    m_panel->setMaximumWidth(400);
    // Drops reach the panel through the event filter installed next, which accepts drags carrying
    // URLs and hands the URLs to the model.
    m_panel->setAcceptDrops(true);
    m_panel->installEventFilter(this);
    auto *panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    panel->addWidget(makeSearchRow());
    m_searchFailure = new FailureNotice(m_panel);
    m_searchFailure->setObjectName(u"searchFailure"_s);
    m_searchFailure->setContentsMargins(8, 0, 8, 4);
    // Retry submits the search again; the notice shows whatever search failure the model reports.
    m_searchFailure->setAction(u"Retry"_s, [this] { m_model->submitSearch(); });
    panel->addWidget(m_searchFailure);
    panel->addWidget(makeFilterToolbar());

    // The tag bar scrolls sideways (also by the vertical wheel); an arrow on each side where
    // more chips lie past the edge says so and scrolls to them.
    m_tagStrip = new QWidget(m_panel);
    // A fixed vertical policy keeps the strip from growing with the panel; rebuildTagBar sets its
    // height from the chips.
    m_tagStrip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *strip = new QHBoxLayout(m_tagStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    m_tagBar = new QScrollArea(m_tagStrip);
    m_tagBar->setObjectName(u"tagFilterBar"_s);
    m_tagBar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tagBar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tagBar->setFrameShape(QFrame::NoFrame);
    m_tagBar->setWidgetResizable(true);
    m_tagBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Tab stops on each chip, not on the bar around them.
    m_tagBar->setFocusPolicy(Qt::NoFocus);
    m_tagBar->setAccessibleName(u"Tags"_s);
    auto *tagRowWidget = new QWidget(m_tagBar);
    // The row paints its own background, so the tinted window colour shows behind the chips.
    tagRowWidget->setAutoFillBackground(true);
    QPalette tint = tagRowWidget->palette();
    const QColor window = tint.color(QPalette::Window);
    const QColor wash = Color::withOpacity(TextStyles::foreground(TextForeground::Secondary, tint), 0.04);
    // Blends the wash over the window colour by hand into an opaque colour: each channel is window
    // × (1 − a) + wash × a, where a is the wash's alpha. For example, a window channel of 1.0, a
    // wash channel of 0.0 and a = 0.04 give 0.96.
    tint.setColor(QPalette::Window,
                  QColor::fromRgbF(window.redF() * (1 - wash.alphaF()) + wash.redF() * wash.alphaF(),
                                   window.greenF() * (1 - wash.alphaF()) + wash.greenF() * wash.alphaF(),
                                   window.blueF() * (1 - wash.alphaF()) + wash.blueF() * wash.alphaF()));
    tagRowWidget->setPalette(tint);
    m_tagRow = new QHBoxLayout(tagRowWidget);
    m_tagRow->setContentsMargins(8, 4, 8, 4);
    m_tagRow->setSpacing(6);
    // The trailing stretch keeps the chips packed to the left; rebuildTagBar inserts every chip
    // before it.
    m_tagRow->addStretch(1);
    m_tagBar->setWidget(tagRowWidget);
    // The viewport receives the wheel events; the event filter turns vertical wheel movement into
    // sideways scrolling.
    m_tagBar->viewport()->installEventFilter(this);
    const auto makeArrow = [this](Qt::ArrowType arrow, const QString &name, int direction) {
        auto *button = new QToolButton(m_tagStrip);
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus); // the chips themselves take the keyboard
        button->setAccessibleName(name);
        button->setToolTip(name);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        button->setAutoRepeat(true);
        // Each click scrolls two thirds of the visible width, but at least 40 pixels: a 300-pixel
        // viewport moves 200 pixels. Auto-repeat keeps scrolling while the button is held down.
        connect(button, &QToolButton::clicked, this,
                [this, direction] { scrollTagBar(direction * std::max(40, m_tagBar->viewport()->width() * 2 / 3)); });
        // Both arrows start hidden; refreshTagArrows shows them once the scroll range is known.
        button->hide();
        return button;
    };
    m_tagsLeft = makeArrow(Qt::LeftArrow, u"More tags to the left"_s, -1);
    m_tagsRight = makeArrow(Qt::RightArrow, u"More tags to the right"_s, 1);
    strip->addWidget(m_tagsLeft);
    strip->addWidget(m_tagBar, 1);
    strip->addWidget(m_tagsRight);
    QScrollBar *sideways = m_tagBar->horizontalScrollBar();
    // Range changes (chips added, bar resized) and value changes both decide again which arrows
    // show.
    connect(sideways, &QScrollBar::rangeChanged, this, &LibraryView::refreshTagArrows);
    connect(sideways, &QScrollBar::valueChanged, this, &LibraryView::refreshTagArrows);
    panel->addWidget(m_tagStrip);

    // Starts green; refreshStatus switches it to the error colour for failures.
    m_status = Labels::colored(QString(), TextStyle::Caption, Color::green(), m_panel);
    m_status->setObjectName(u"importMessage"_s);
    m_status->setContentsMargins(8, 2, 8, 2);
    m_status->setWordWrap(true); // an error's whole text, over several lines when long
    panel->addWidget(m_status);
    panel->addWidget(Divider::horizontal(m_panel));
    m_listFailure = new FailureNotice(m_panel);
    m_listFailure->setObjectName(u"listFailure"_s);
    m_listFailure->setContentsMargins(8, 6, 8, 6);
    // Retry here reloads the whole list, not just the search.
    m_listFailure->setAction(u"Retry"_s, [this] { m_model->load(); });
    panel->addWidget(m_listFailure);
    // Stretch 1 gives the list content all the height the rows above leave free.
    panel->addWidget(makeListContent(), 1);

    split->addWidget(m_panel);
    split->addWidget(makeDetailPanel());
    // Extra width goes to the detail pane. The sizes below are the starting split, and the panel's
    // own width limits still apply.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 700});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    connect(m_model, &LibraryModel::searchTextChanged, this, &LibraryView::refreshSearch);
    connect(m_model, &LibraryModel::isSearchingChanged, this,
            [this] { m_searchBusy->setVisible(m_model->isSearching()); });
    connect(m_model, &LibraryModel::filterChanged, this, [this] {
        refreshTagSelection();
        refreshListContent();
    });
    // The order matters. Selection is synced only after the rows have settled, and the reveal
    // scrolls to the current index that syncSelection has just set.
    connect(m_model, &LibraryModel::filteredSongsChanged, this, [this] {
        refreshCount();
        refreshListContent();
        syncSelection(); // the rows have settled
        revealSelectionIfAsked();
    });
    // The end of loading can switch away from the loading page, and it also releases a pending
    // reveal.
    connect(m_model, &LibraryModel::isLoadingChanged, this, &LibraryView::refreshListContent);
    connect(m_model, &LibraryModel::listStateChanged, this, &LibraryView::refreshFailures);
    connect(m_model, &LibraryModel::searchFailureChanged, this, &LibraryView::refreshFailures);
    connect(m_model, &LibraryModel::songLoadFailureChanged, this, &LibraryView::refreshDetail);
    connect(m_model, &LibraryModel::isLoadingChanged, this, &LibraryView::revealSelectionIfAsked);
    connect(m_model, &LibraryModel::allTagsChanged, this, &LibraryView::rebuildTagBar);
    connect(m_model, &LibraryModel::importMessageChanged, this, &LibraryView::refreshStatus);
    connect(m_model, &LibraryModel::isImportingChanged, this,
            [this] { m_addButton->setEnabled(!m_model->isImporting()); });
    connect(m_model, &LibraryModel::selectedSongIdChanged, this, &LibraryView::syncSelection);
    connect(m_model, &LibraryModel::selectedSongChanged, this, &LibraryView::refreshDetail);
    // The backend may be null; refreshListContent then treats the library as having no songs.
    if (backend)
        connect(backend, &BackendViewModel::librarySongsChanged, this, &LibraryView::refreshListContent);
    if (contactResolver)
        connect(contactResolver, &ContactResolver::namesChanged, m_list->viewport(), qOverload<>(&QWidget::update));

    // These calls bring every widget in line with the model's current state before any change
    // signal arrives.
    rebuildTagBar();
    refreshCount();
    refreshSearch();
    refreshStatus();
    refreshFailures();
    refreshDetail();

    // Built ahead of its showing, the screen readies its fonts, glyphs and symbols meanwhile,
    // so the first showing draws from caches.
    QTimer::singleShot(0, this, &LibraryView::warmUpHidden);
}

void LibraryView::warmUp(const QFont &font)
{
    SongListRow::warmUp(font);
    // The tag bar's chips, plain and selected.
    QFont chip = TextStyles::font(TextStyle::Caption);
    QFont selectedChip = chip;
    selectedChip.setWeight(QFont::DemiBold);
    TextStyles::warmUp({chip, selectedChip});
}

void LibraryView::warmUpHidden()
{
    // If the view is already showing when the zero-delay timer fires, it has already drawn once,
    // so there is nothing to warm up.
    if (isVisible())
        return;
    warmUp(m_list->font());
    // Rendering into an offscreen image draws every child once without showing anything.
    // expandedTo(1, 1) keeps the image from being null while the widget is still 0×0 before
    // layout.
    QImage scratch(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    render(&scratch);
}

// --- building ------------------------------------------------------------------------------

QWidget *LibraryView::makeSearchRow()
{
    auto *row = new QWidget(m_panel);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 8, 0);
    line->setSpacing(6);

    auto *bar = new QWidget(row);
    bar->setObjectName(u"searchBar"_s);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    barRow->setSpacing(6);
    // The secondary colour is shared by the magnifier symbol and the clear-search icon.
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette());
    barRow->addWidget(new SymbolView(u"magnifyingglass"_s, symbolSize(TextStyle::Body), secondary, bar));
    m_search = new QLineEdit(bar);
    m_search->setObjectName(u"searchField"_s);
    m_search->setFrame(false);
    m_search->setPlaceholderText(u"Search songs..."_s);
    m_search->setAccessibleName(u"Search songs"_s);
    m_search->setAccessibleDescription(u"Type to search your song library"_s);
    barRow->addWidget(m_search, 1);
    // While a search is answered the rows shown stay, and this says that new ones are coming.
    m_searchBusy = new ProgressSpinner(ProgressSpinner::Size::small, bar);
    m_searchBusy->setObjectName(u"searchBusy"_s);
    m_searchBusy->setAccessibleName(u"Searching"_s);
    QSizePolicy busyRoom = m_searchBusy->sizePolicy();
    // The spinner keeps its space while hidden, so the field does not change width each time a
    // search starts or ends.
    busyRoom.setRetainSizeWhenHidden(true);
    m_searchBusy->setSizePolicy(busyRoom);
    m_searchBusy->hide();
    barRow->addWidget(m_searchBusy);
    m_clearSearch = new QToolButton(bar);
    m_clearSearch->setObjectName(u"clearSearch"_s);
    m_clearSearch->setAutoRaise(true);
    m_clearSearch->setIcon(Icons::icon(u"xmark.circle.fill"_s, secondary));
    m_clearSearch->setAccessibleName(u"Clear search"_s);
    m_clearSearch->setAccessibleDescription(u"Clear the search field and show all songs"_s);
    m_clearSearch->setFocusPolicy(Qt::NoFocus);
    QSizePolicy keepRoom = m_clearSearch->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true); // the search row keeps its height as the button comes and goes
    m_clearSearch->setSizePolicy(keepRoom);
    barRow->addWidget(m_clearSearch);
    line->addWidget(bar, 1);

    m_addButton = new QToolButton(row);
    m_addButton->setObjectName(u"addMenuButton"_s);
    m_addButton->setAutoRaise(true);
    // InstantPopup opens the menu on press. The style sheet hides the menu arrow, so only the plus
    // shows in the 24-pixel width.
    m_addButton->setPopupMode(QToolButton::InstantPopup);
    m_addButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);
    const int plusSize = symbolSize(TextStyle::Body);
    m_addButton->setIcon(Icons::icon(u"plus"_s, palette().color(QPalette::WindowText)));
    m_addButton->setIconSize(QSize(plusSize, plusSize));
    m_addButton->setFixedWidth(24);
    m_addButton->setToolTip(u"Create or import songs"_s);
    m_addButton->setAccessibleName(u"Add or import songs"_s);
    m_addButton->setAccessibleDescription(u"Open menu to create a new song or import files"_s);
    buildAddMenu();
    m_addButton->setMenu(m_addMenu);
    MenuButtonAccessible::expose(m_addButton);
    line->addWidget(m_addButton);

    // textEdited fires only for user edits, so the setText in refreshSearch does not send the
    // model's text back to the model.
    connect(m_search, &QLineEdit::textEdited, m_model, &LibraryModel::setSearchText);
    // Return passes the current text to the model and submits the search at once, without waiting
    // for typing to settle.
    connect(m_search, &QLineEdit::returnPressed, m_model, [this] {
        m_model->setSearchText(m_search->text());
        m_model->submitSearch();
    });
    connect(m_clearSearch, &QToolButton::clicked, m_model, &LibraryModel::clearSearch);
    return row;
}

void LibraryView::buildAddMenu()
{
    m_addMenu = new QMenu(this);
    m_addMenu->setObjectName(u"addMenu"_s);
    m_addMenu->setToolTipsVisible(true);
    const QColor ink = palette().color(QPalette::WindowText);
    // Adds one item with its icon tinted in the window text colour; a tooltip is set only when
    // help is given. ink is captured by reference and used only while this method runs.
    const auto item = [this, &ink](const QString &text, const QString &symbol, const QString &help,
                                   void (LibraryView::*action)()) {
        QAction *added = m_addMenu->addAction(Icons::icon(symbol, ink), text);
        if (!help.isEmpty())
            added->setToolTip(help);
        connect(added, &QAction::triggered, this, action);
    };
    item(u"New Song"_s, u"pencil"_s, QString(), &LibraryView::showNewSongSheet);
    m_addMenu->addSeparator();
    item(u"Import File..."_s, u"doc.text"_s, QString(), &LibraryView::importTextFile);
    item(u"Import Audio..."_s, u"waveform"_s, u"Analyze audio file to extract BPM, key, and chords"_s,
         &LibraryView::importAudioFile);
    m_addMenu->addSeparator();
    item(u"Import Library..."_s, u"tray.and.arrow.down"_s, u"Import a previously exported song library (JSON)"_s,
         &LibraryView::importLibraryFile);
    m_addMenu->addSeparator();
    item(u"Export All Songs..."_s, u"tray.and.arrow.up"_s, u"Export your entire song library as a single JSON file"_s,
         &LibraryView::exportAllSongs);
}

QWidget *LibraryView::makeFilterToolbar()
{
    auto *bar = new QWidget(m_panel);
    bar->setObjectName(u"filterToolbar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    m_count = Labels::make(QString(), TextStyle::Caption, TextForeground::Secondary, bar);
    m_count->setObjectName(u"songCount"_s);
    row->addWidget(m_count);
    row->addStretch(1);

    auto *picker = new QWidget(bar);
    picker->setObjectName(u"contentTypePicker"_s);
    picker->setFixedWidth(160);
    picker->setToolTip(u"Filter by source type"_s);
    picker->setAccessibleName(u"Source type filter"_s);
    picker->setAccessibleDescription(u"Filter songs by their content source type"_s);
    auto *segmentsRow = new QHBoxLayout(picker);
    segmentsRow->setContentsMargins(0, 0, 0, 0);
    segmentsRow->setSpacing(0);
    // The group is exclusive: checking one segment unchecks the rest, so only one source type
    // filters at a time.
    m_contentTypes = new QButtonGroup(picker);
    m_contentTypes->setExclusive(true);
    const QColor ink = palette().color(QPalette::WindowText);
    for (const Segment &segment : segments) {
        auto *button = new QToolButton(picker);
        const QString value = QString::fromLatin1(segment.value);
        button->setObjectName(u"contentType-"_s + value);
        // The model's value is stored on the button; the toggle handler and refreshTagSelection
        // read it back from there.
        button->setProperty("contentType", value);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        button->setToolTip(u"Filter by source type"_s);
        button->setAccessibleName(QString::fromLatin1(segment.accessibleName));
        if (segment.text) {
            button->setText(QString::fromLatin1(segment.text));
        } else {
            button->setIcon(Icons::icon(QString::fromLatin1(segment.symbol), ink));
        }
        // The starting check follows the model's filter; if that value matches no segment, no
        // button starts checked.
        button->setChecked(value == m_model->contentTypeFilter());
        m_contentTypes->addButton(button);
        segmentsRow->addWidget(button);
    }
    // A segment checked by a click, the keyboard or the accessibility toggle action.
    connect(m_contentTypes, &QButtonGroup::buttonToggled, m_model, [this](QAbstractButton *button, bool checked) {
        // buttonToggled fires both for the button being unchecked and for the one being checked;
        // only the checked one is passed to the model.
        if (checked)
            m_model->setContentTypeFilter(button->property("contentType").toString());
    });
    row->addWidget(picker);

    m_favoritesFirst = new QToolButton(bar);
    m_favoritesFirst->setObjectName(u"favoritesFirst"_s);
    m_favoritesFirst->setCheckable(true);
    m_favoritesFirst->setAutoRaise(true);
    m_favoritesFirst->setIcon(Icons::icon(u"star.fill"_s, starYellow));
    m_favoritesFirst->setToolTip(u"Favorites first"_s);
    m_favoritesFirst->setAccessibleName(u"Sort favorites first"_s);
    m_favoritesFirst->setAccessibleDescription(u"Toggle to sort favorited songs to the top of the list"_s);
    // toggled carries the checked state straight into the model's sort setting.
    connect(m_favoritesFirst, &QToolButton::toggled, m_model, &LibraryModel::setSortFavoritesFirst);
    row->addWidget(m_favoritesFirst);
    return bar;
}

QWidget *LibraryView::makeListContent()
{
    // The stack's pages are loading, list, empty and blank. refreshListContent chooses a page by
    // its widget, not by its index.
    m_listContent = new QStackedWidget(m_panel);
    m_listContent->setObjectName(u"songListContent"_s);

    m_loading = new QWidget(m_listContent);
    m_loading->setObjectName(u"loadingView"_s);
    auto *loading = new QVBoxLayout(m_loading);
    loading->addStretch(1);
    auto *spinner = new ProgressSpinner(ProgressSpinner::Size::regular, m_loading);
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel *loadingText = Labels::make(u"Loading songs..."_s, TextStyle::Body, TextForeground::Secondary, m_loading);
    loadingText->setAlignment(Qt::AlignHCenter);
    loading->addWidget(loadingText);
    loading->addStretch(1);
    m_listContent->addWidget(m_loading);

    m_list = new QListView(m_listContent);
    m_list->setObjectName(u"songList"_s);
    m_list->setAccessibleName(u"Songs"_s);
    m_list->setModel(m_model->songs());
    m_row = new SongListRow(m_contactResolver, m_list);
    // The tap handler holds the model through QPointer, so a tag tap that arrives after the model
    // is gone does nothing.
    m_row->setOnTagTap([model = QPointer<LibraryModel>(m_model)](const QString &tag) {
        if (model)
            model->toggleTag(tag);
    });
    m_list->setItemDelegate(m_row);
    // Each row's accessible text comes from the delegate; if the delegate is gone, the song's
    // title is used instead.
    m_model->songs()->setAccessibleText([row = QPointer<SongListRow>(m_row)](const LibraryRow &entry) -> QString {
        return row ? row->accessibleText(entry.song()) : entry.song().title;
    });
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    // Right-clicks raise customContextMenuRequested instead of showing a default menu.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMouseTracking(true);
    m_list->installEventFilter(this);
    auto *deleteKey = new QAction(u"Delete"_s, m_list);
    deleteKey->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace),
                             QKeySequence(Qt::ShiftModifier | Qt::Key_Delete),
                             QKeySequence(Qt::ShiftModifier | Qt::Key_Backspace)});
    // WidgetShortcut makes the action fire only while the list itself has focus, so Backspace in
    // the search field is never caught here. With auto-repeat off, holding the key asks only once.
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    deleteKey->setAutoRepeat(false);
    connect(deleteKey, &QAction::triggered, this, &LibraryView::deleteKeyPressed);
    m_list->addAction(deleteKey);
    m_listContent->addWidget(m_list);

    // The viewport filter swallows right-button clicks so they do not change the selection.
    m_list->viewport()->installEventFilter(this);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, m_model, [this] {
        // While rows come and go Qt moves the selection on its own (to a neighbour of a removed
        // row); only the user's act, outside that, changes the selected song.
        if (m_syncing || m_model->songs()->isApplying())
            return;
        // The list allows a single selection, so the first index is the only row; keyAt turns that
        // row into its song id, and an empty selection clears the model's choice.
        const QModelIndexList chosen = m_list->selectionModel()->selectedIndexes();
        m_model->setSelectedSongId(chosen.isEmpty() ? std::nullopt
                                                    : std::optional(m_model->songs()->keyAt(chosen.first().row())));
    });
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double-click opens the song in a window only when the callback was given.
        if (m_openSongWindow && index.isValid())
            m_openSongWindow(m_model->songs()->keyAt(index.row()));
    });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint &position) {
        const QModelIndex index = m_list->indexAt(position);
        // A right-click below the last row shows no menu.
        if (!index.isValid())
            return;
        // The row the menu acts on stays marked while the menu is open.
        const QString songId = m_model->songs()->keyAt(index.row());
        QMenu *menu = rowMenu(songId);
        // The delegate marks the row the menu acts on, and the viewport repaints to show the mark.
        m_row->setMenuSongId(songId);
        m_list->viewport()->update();
        connect(menu, &QMenu::aboutToHide, this, [this, songId] {
            // The mark is cleared only if it still belongs to this song, so a menu opened later
            // for another row keeps its own mark.
            if (m_row->menuSongId() == songId) {
                m_row->setMenuSongId(std::nullopt);
                m_list->viewport()->update();
            }
        });
        // popup() returns at once; rowMenu sets the menu to be deleted when it closes.
        menu->popup(m_list->viewport()->mapToGlobal(position));
    });

    // The empty page's artwork is 80 pixels at 30% opacity. The fallback symbol is 1.5 times the
    // LargeTitle ascent: an ascent of 26 gives 39.
    m_empty = new LibraryPlaceholder({80, 0.3, u"music.note.list"_s, symbolSize(TextStyle::LargeTitle) * 3 / 2},
                                     m_listContent);
    m_empty->setObjectName(u"emptyListView"_s);
    m_emptyHeadline = m_empty->addLine(TextStyle::Headline, Color::brandAccent());
    m_emptyHeadline->setObjectName(u"emptyHeadline"_s);
    m_emptyHint = m_empty->addLine(TextStyle::Callout, TextForeground::Tertiary);
    m_emptyHint->setObjectName(u"emptyHint"_s);
    m_listContent->addWidget(m_empty);
    // A blank page, shown when a failure notice above the list already explains why no rows
    // appear.
    m_noRows = new QWidget(m_listContent);
    m_noRows->setObjectName(u"noRows"_s);
    m_listContent->addWidget(m_noRows);
    return m_listContent;
}

QWidget *LibraryView::makeDetailPanel()
{
    m_detailStack = new QStackedWidget(this);
    m_detailStack->setObjectName(u"songDetailPanel"_s);
    m_detailPlaceholder = new LibraryPlaceholder({100, 0.2, u"music.quarternote.3"_s, 40}, m_detailStack);
    m_detailPlaceholder->setObjectName(u"detailPlaceholder"_s);
    QLabel *choose = m_detailPlaceholder->addLine(TextStyle::Body, Color::brandSecondary());
    choose->setObjectName(u"detailPlaceholderText"_s);
    choose->setText(u"Select a song to view it"_s);
    m_detailStack->addWidget(m_detailPlaceholder);
    m_detail = new SongDetailHost(m_backend, m_detailStack);
    // Changes made in the detail pane flow back into the model through applyDetailSong.
    connect(m_detail, &SongDetailHost::songUpdated, m_model, &LibraryModel::applyDetailSong);
    m_detailStack->addWidget(m_detail);
    m_detailFailurePage = new QWidget(m_detailStack);
    m_detailFailurePage->setObjectName(u"detailFailurePage"_s);
    auto *failureLayout = new QVBoxLayout(m_detailFailurePage);
    failureLayout->setContentsMargins(24, 24, 24, 24);
    failureLayout->addStretch(1);
    m_detailFailure = new FailureNotice(m_detailFailurePage);
    m_detailFailure->setObjectName(u"detailFailure"_s);
    failureLayout->addWidget(m_detailFailure);
    // Stretches of 1 above and 2 below place the notice about a third of the way down the pane.
    failureLayout->addStretch(2);
    m_detailStack->addWidget(m_detailFailurePage);
    return m_detailStack;
}

// --- refreshing ----------------------------------------------------------------------------

void LibraryView::rebuildTagBar()
{
    // Every chip is deleted and built again on each tags change; deleting a widget also takes it
    // out of its layout.
    qDeleteAll(m_chips);
    m_chips.clear();
    const QStringList &tags = m_model->allTags();
    // The whole strip is hidden when the library has no tags.
    m_tagStrip->setVisible(!tags.isEmpty());
    if (tags.isEmpty())
        return;
    QWidget *row = m_tagBar->widget();
    // The "All" chip always sits at index 0 and clears the selected tag. refreshTagSelection and
    // tagBarKey both rely on it being first.
    auto *all = new TagFilterChip(u"All"_s, QColor(), row);
    connect(all, &TagFilterChip::tapped, m_model, [this] { m_model->setSelectedTag(std::nullopt); });
    all->installEventFilter(this);
    m_chips.append(all);
    m_tagRow->insertWidget(m_tagRow->count() - 1, all);
    for (const QString &tag : tags) {
        auto *chip = new TagFilterChip(tag, TagColors::color(tag), row);
        // Every other chip toggles its own tag in the model.
        connect(chip, &TagFilterChip::tapped, m_model, [this, tag] { m_model->toggleTag(tag); });
        // The filter sends key presses on each chip to tagBarKey.
        chip->installEventFilter(this);
        m_chips.append(chip);
        m_tagRow->insertWidget(m_tagRow->count() - 1, chip);
    }
    // Tab reaches the chips where they show, above the list, not after the detail pane.
    FocusChain::placeAfter(m_tagBar, QList<QWidget *>(m_chips.cbegin(), m_chips.cend()));
    // The new chips show only later (added to a showing row), so the row's own size hint does not
    // count them yet: the bar's height comes from the chips themselves.
    int chipHeight = 0;
    for (const TagFilterChip *chip : std::as_const(m_chips))
        chipHeight = std::max(chipHeight, chip->sizeHint().height());
    const QMargins margins = m_tagRow->contentsMargins();
    // For example, a tallest chip of 22 pixels plus the row's 4-pixel top and bottom margins gives
    // a 30-pixel bar.
    m_tagBar->setFixedHeight(chipHeight + margins.top() + margins.bottom());
    // Newly built chips show the model's current selection straight away.
    refreshTagSelection();
}

void LibraryView::refreshTagArrows()
{
    const QScrollBar *sideways = m_tagBar->horizontalScrollBar();
    // The left arrow shows once the bar is scrolled past its start, and the right arrow while
    // there is still room to scroll. When every chip fits, the range is empty and both stay
    // hidden.
    m_tagsLeft->setVisible(sideways->value() > sideways->minimum());
    m_tagsRight->setVisible(sideways->value() < sideways->maximum());
}

void LibraryView::scrollTagBar(int pixels)
{
    QScrollBar *sideways = m_tagBar->horizontalScrollBar();
    sideways->setValue(sideways->value() + pixels);
}

bool LibraryView::tagBarKey(TagFilterChip *chip, QKeyEvent *event)
{
    // Only chips in the current list are handled; returning false lets the key event continue as
    // usual.
    const qsizetype current = m_chips.indexOf(chip);
    if (current < 0)
        return false;
    const auto goTo = [this](qsizetype index) {
        TagFilterChip *target = m_chips.at(index);
        target->setFocus(Qt::OtherFocusReason);
        m_tagBar->ensureWidgetVisible(target, 8, 0);
    };
    // Shift is ignored so capital letters still type, and the keypad flag is ignored so keypad
    // keys behave like the main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers == Qt::NoModifier && (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        m_tagTyped.clear();
        // Home and End jump to the first or last chip and start the typed prefix again.
        goTo(event->key() == Qt::Key_Home ? 0 : m_chips.size() - 1);
        return true;
    }
    const QString text = event->text();
    // Keys with other modifiers, or keys that print nothing (such as Tab or the arrows), pass on
    // to the chip.
    if (modifiers != Qt::NoModifier || text.isEmpty() || !text.at(0).isPrint())
        return false;
    // A key pressed within the platform's keyboard input interval extends the typed prefix; a
    // later key starts a new one.
    const bool continues = m_tagTypedAt.isValid() && m_tagTypedAt.elapsed() < QApplication::keyboardInputInterval();
    // A space taps the chip unless it continues a tag being typed.
    if (text == u" "_s && (!continues || m_tagTyped.isEmpty()))
        return false;
    m_tagTyped = continues ? m_tagTyped + text : text;
    m_tagTypedAt.start();
    // The same letter again steps on to the next tag with it; more letters narrow from here.
    const bool repeated = m_tagTyped.size() > 1 && m_tagTyped.count(m_tagTyped.at(0)) == m_tagTyped.size();
    const QString wanted = repeated ? m_tagTyped.left(1) : m_tagTyped;
    // A single letter starts searching after the current chip so that focus moves; a longer prefix
    // includes the current chip.
    const qsizetype from = (m_tagTyped.size() == 1 || repeated) ? current + 1 : current;
    for (qsizetype step = 0; step < m_chips.size(); ++step) {
        const qsizetype index = (from + step) % m_chips.size();
        // The search wraps around and never lands on the "All" chip at index 0. With 5 chips and
        // focus on index 3, a single letter checks 4, then 1, 2 and 3.
        if (index > 0 && m_chips.at(index)->tag().startsWith(wanted, Qt::CaseInsensitive)) {
            goTo(index);
            return true;
        }
    }
    // A printable key is consumed even when nothing matches, so it neither taps the chip nor
    // reaches other widgets.
    return true;
}

void LibraryView::refreshTagSelection()
{
    const std::optional<QString> &selected = m_model->selectedTag();
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(i == 0 ? !selected : selected && LibraryFilter::sameTag(*selected, m_chips[i]->tag()));
    {
        // Signals are blocked so that setting the check state from the model does not send
        // setContentTypeFilter or setSortFavoritesFirst back to it.
        const QSignalBlocker blocker(m_contentTypes);
        for (QAbstractButton *button : m_contentTypes->buttons()) {
            // Only the matching button is checked; the exclusive group unchecks the others.
            if (button->property("contentType").toString() == m_model->contentTypeFilter())
                button->setChecked(true);
        }
    }
    {
        const QSignalBlocker blocker(m_favoritesFirst);
        m_favoritesFirst->setChecked(m_model->sortFavoritesFirst());
    }
    // The delegate highlights the selected tag in the rows, so the viewport is repainted.
    m_row->setSelectedTag(selected);
    m_list->viewport()->update();
}

void LibraryView::refreshCount()
{
    // A count says something only of a list the backend gave: none before the first answer,
    // none for a search that did not run.
    m_count->setText(QString::number(m_model->filteredCount()) + u" songs"_s);
    m_count->setVisible(m_model->hasListed() && !m_model->searchFailure());
}

void LibraryView::refreshFailures()
{
    const std::optional<QString> listFailure = m_model->listFailure();
    if (listFailure) {
        // The wording depends on whether a list was ever received: a first failure says "load",
        // and a later one says "reload".
        const bool reload = m_model->hasListed();
        m_listFailure->setFailure((reload ? u"Could not reload your songs: "_s : u"Could not load your songs: "_s)
                                  + *listFailure);
    } else {
        m_listFailure->clearFailure();
    }
    m_searchFailure->setFailure(m_model->searchFailure());
    // A failure changes whether the count shows and which list page is current, so both are
    // refreshed.
    refreshCount();
    refreshListContent();
}

void LibraryView::refreshListContent()
{
    // A null backend counts as an empty library.
    const bool noSongs = !m_backend || m_backend->librarySongs().isEmpty();
    // Pages are chosen in this order: any failure with no rows to show gives the blank page.
    // Before the first list, or while loading an empty library, the loading page shows. Any
    // filtered rows show the list. Otherwise the empty page shows, worded for the tag, then the
    // search, then a filter over a non-empty library, and last a library with no songs. For
    // example, a reload over 3 stored songs with 2 rows matching keeps the list on screen.
    if (m_model->searchFailure() || (!m_model->hasListed() && m_model->listFailure())) {
        m_listContent->setCurrentWidget(m_noRows); // the failure above says why
    } else if (!m_model->hasListed() || (m_model->isLoading() && noSongs)) {
        m_listContent->setCurrentWidget(m_loading);
    } else if (m_model->filteredCount() > 0) {
        m_listContent->setCurrentWidget(m_list);
    } else {
        if (const std::optional<QString> &tag = m_model->selectedTag()) {
            m_emptyHeadline->setText(u"No songs with tag \""_s + *tag + u"\""_s);
            m_emptyHint->setText(u"Try a different filter"_s);
        } else if (const std::optional<QString> &search = m_model->shownSearch()) {
            m_emptyHeadline->setText(u"No songs match \""_s + *search + u"\""_s);
            m_emptyHint->setText(u"Try a different search"_s);
        } else if (!noSongs) {
            m_emptyHeadline->setText(u"No songs match this filter"_s);
            m_emptyHint->setText(u"Try a different filter"_s);
        } else {
            m_emptyHeadline->setText(u"No songs yet — create or import to get started"_s);
            m_emptyHint->setText(u"Use + to create, import, or drag files here"_s);
        }
        m_listContent->setCurrentWidget(m_empty);
    }
}

void LibraryView::refreshSearch()
{
    // When the model's search text is cleared while the field still holds text, the selected song
    // is marked to be scrolled into view once the full list is back.
    if (m_model->searchText().isEmpty() && !m_search->text().isEmpty())
        m_revealSelection = true;
    // The text is set only when it differs. While the user types, the model echoes the same text,
    // so the field and its cursor are left alone.
    if (m_search->text() != m_model->searchText())
        m_search->setText(m_model->searchText());
    m_clearSearch->setVisible(!m_model->searchText().isEmpty());
}

void LibraryView::refreshStatus()
{
    const std::optional<QString> &message = m_model->importMessage();
    const bool failure = m_model->importMessageIsFailure();
    // A message counts as changed when its text differs or the label was hidden. A failure that
    // reappears after being hidden is announced again, but one that is still showing is not
    // announced twice.
    const bool changed = m_status->text() != message.value_or(QString()) || m_status->isHidden();
    // A failure reads as one: the error colour, brought into view and announced.
    TextStyles::setTextColor(m_status, failure ? FailureNotice::errorColor() : Color::green());
    m_status->setText(message.value_or(QString()));
    m_status->setVisible(message.has_value());
    if (failure && changed) {
        FailureNotice::reveal(m_status);
        FailureNotice::announce(m_status);
    }
}

void LibraryView::refreshDetail()
{
    if (const std::optional<QString> &failure = m_model->songLoadFailure()) {
        // Said in the pane, never the placeholder or another song; "not found" is final.
        if (m_model->songLoadNotFound())
            m_detailFailure->setAction(QString(), {});
        else
            m_detailFailure->setAction(u"Retry"_s, [this] { m_model->retrySongLoad(); });
        m_detailStack->setCurrentWidget(m_detailFailurePage);
        m_detailFailure->setFailure(failure);
        return;
    }
    // Leaving the failure page clears the notice, so an old failure is not left on it.
    m_detailFailure->clearFailure();
    if (const std::optional<Song> &song = m_model->selectedSong()) {
        // The detail pane is given the song again on every change to the selected song.
        m_detail->setSong(*song);
        m_detailStack->setCurrentWidget(m_detail);
    } else {
        m_detailStack->setCurrentWidget(m_detailPlaceholder);
    }
}

// The list shows the selected song's row as selected, or no row when that song is not listed.
void LibraryView::syncSelection()
{
    QItemSelectionModel *selection = m_list->selectionModel();
    const std::optional<QString> &id = m_model->selectedSongId();
    const QModelIndex row = id ? m_model->songs()->indexOf(*id) : QModelIndex();
    // m_syncing stays true for this scope, so the selectionChanged handler ignores the changes
    // made here; the rollback restores it on exit.
    const QScopedValueRollback syncing(m_syncing, true);
    if (row.isValid()) {
        // The selection is changed only when it differs, which avoids firing selectionChanged for
        // nothing.
        if (selection->selectedIndexes() != QModelIndexList{row})
            selection->select(row, QItemSelectionModel::ClearAndSelect);
        if (selection->currentIndex() != row)
            selection->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    } else if (selection->hasSelection()) {
        selection->clearSelection();
    }
}

void LibraryView::revealSelectionIfAsked()
{
    // The request waits while the model is loading; the flag stays set until a later call finds
    // loading finished.
    if (!m_revealSelection || m_model->isLoading())
        return;
    m_revealSelection = false;
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    // The view scrolls only when the current row is also selected, that is, when the model's
    // selected song is listed.
    if (current.isValid() && m_list->selectionModel()->isSelected(current))
        m_list->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

// --- actions -------------------------------------------------------------------------------

QMenu *LibraryView::rowMenu(const QString &songId)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"rowMenu"_s);
    // The menu is deleted when it closes, so each right-click builds a fresh one whose favourite
    // label reflects the song's state at that moment.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // findSong can return null; for an unknown song the menu offers "Favorite".
    const SongSummary *song = m_model->findSong(songId);
    const bool favorited = song && song->favorited;

    QAction *open = menu->addAction(u"Open in Window"_s);
    open->setObjectName(u"openInWindow"_s);
    // Screen readers get a fuller name than the visible label.
    AccessibleMenuItem::setTexts(open, u"Open in separate window"_s);
    connect(open, &QAction::triggered, this, [this, songId] {
        if (m_openSongWindow)
            m_openSongWindow(songId);
    });
    menu->addSeparator();
    QAction *favorite = menu->addAction(favorited ? u"Unfavorite"_s : u"Favorite"_s);
    favorite->setObjectName(u"toggleFavorite"_s);
    AccessibleMenuItem::setTexts(favorite, favorited ? u"Remove from favorites"_s : u"Add to favorites"_s);
    connect(favorite, &QAction::triggered, m_model, [this, songId] { m_model->toggleFavorite(songId); });
    menu->addSeparator();
    QAction *remove = menu->addAction(u"Delete"_s);
    remove->setObjectName(u"deleteSong"_s);
    AccessibleMenuItem::setTexts(remove, u"Delete song"_s, u"Permanently delete this song from the library"_s);
    // Delete from the menu goes through the same confirmation as the Delete key.
    connect(remove, &QAction::triggered, this, [this, songId] { confirmDelete(songId); });
    return menu;
}

bool LibraryView::isEditedInAnotherWindow(const QString &songId) const
{
    const QWidget *own = window();
    // Every other visible top-level window is searched; this view's own window is skipped.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == own || !top->isVisible())
            continue;
        QList<SongView *> views = top->findChildren<SongView *>();
        // findChildren does not include the top-level widget itself, which may itself be a
        // SongView.
        if (auto *itself = qobject_cast<SongView *>(top))
            views.append(itself);
        for (const SongView *view : views) {
            if (view->song().id == songId && view->hasUnsavedEdits())
                return true;
        }
    }
    return false;
}

MessageBoxes::Message LibraryView::deleteQuestion(const QString &title)
{
    MessageBoxes::Message message;
    message.icon = MessageBoxes::Icon::Warning;
    message.title = u"Delete this song?"_s;
    message.text = title.isEmpty() ? u"Delete this song?"_s : u"Delete \u201C%1\u201D?"_s.arg(title);
    message.informativeText = u"This cannot be undone."_s;
    // Delete is button 0, which confirmDelete treats as yes.
    message.buttons = {{u"Delete"_s, MessageBoxes::Role::Destructive}, {u"Cancel"_s, MessageBoxes::Role::Cancel}};
    return message;
}

void LibraryView::confirmDelete(const QString &songId)
{
    const SongSummary *song = m_model->findSong(songId);
    MessageBoxes::Message message = deleteQuestion(song ? song->title : QString());
    if (isEditedInAnotherWindow(songId))
        message.informativeText =
            u"This song is being edited in another window; its unsaved changes will be lost. This cannot be undone."_s;
    // The model is told of the pending delete before asking, then confirmed or cancelled depending
    // on the answer.
    m_model->requestDelete(songId);
    // The view is checked after ask returns, since it may have been destroyed in the meantime.
    const QPointer<LibraryView> self(this);
    const int answer = m_seams.messageBoxes().ask(this, message);
    if (!self)
        return;
    // Only answer 0, the Delete button, deletes; any other answer, including dismissing the box,
    // cancels.
    if (answer == 0)
        m_model->confirmDelete();
    else
        m_model->cancelDelete();
}

NewSongSheet *LibraryView::newSongSheet() const
{
    return m_sheet;
}

void LibraryView::showNewSongSheet()
{
    // Only one sheet exists at a time; asking again brings the open sheet to the front.
    if (m_sheet) {
        m_sheet->raise();
        return;
    }
    // The creation callback holds the model through QPointer, so a song created after the model is
    // gone is dropped.
    const QPointer<LibraryModel> model(m_model);
    auto *sheet = new NewSongSheet(
        m_backend,
        [model](const Song &song) {
            if (model)
                model->songCreated(song);
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The window-modal sheet blocks only this window, not the rest of the application.
    sheet->setWindowModality(Qt::WindowModal);
    m_sheet = sheet;
    sheet->open();
}

void LibraryView::importTextFile()
{
    const QString path =
        m_seams.fileDialogs().openFile(this, QString(), u"Song files (*.txt *.md *.json)"_s);
    // An empty path means the dialog was cancelled, and nothing is imported.
    if (!path.isEmpty())
        m_model->importFile(path);
}

void LibraryView::importAudioFile()
{
    const QString path = m_seams.fileDialogs().openFile(
        this, QString(), u"Audio files (*.mp3 *.wav *.aiff *.aif *.aifc *.flac *.m4a)"_s);
    if (!path.isEmpty())
        m_model->importAudio(path);
}

void LibraryView::importLibraryFile()
{
    const QString path = m_seams.fileDialogs().openFile(this, QString(), u"JSON (*.json)"_s);
    if (!path.isEmpty())
        m_model->importLibrary(path);
}

void LibraryView::exportAllSongs()
{
    const QPointer<LibraryView> self(this);
    // The model asks for the save path through this callback. If the view has been destroyed by
    // then, the callback returns an empty path instead of showing a dialog.
    m_model->exportAllSongs([self]() -> QString {
        if (!self)
            return QString();
        return self->m_seams.fileDialogs().saveFile(self, QString(), u"lyrantis-library-export.json"_s,
                                                    u"JSON (*.json)"_s);
    });
}

// --- events --------------------------------------------------------------------------------

void LibraryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimised window is
    // restored. Only shows caused by the application reload the library.
    if (!event->spontaneous())
        m_model->load();
}

bool LibraryView::handleKey(QKeyEvent *event)
{
    // Auto-repeated keys and keys held with Ctrl, Alt or Meta are left to other handlers.
    if (event->isAutoRepeat() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Only a plain lowercase f focuses the search; Shift+F produces "F" and is not taken.
    if (event->key() == Qt::Key_F && event->text() == u"f"_s) {
        m_search->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    // The model's answer decides whether Escape is consumed.
    if (event->key() == Qt::Key_Escape)
        return m_model->escapePressed();
    return false;
}

// Delete or Backspace on the song list (its shortcut works only while the list has the
// focus) asks before deleting the picked song, and only while the list shows that song's row:
// a song hidden by the filter or a search stays safe.
void LibraryView::deleteKeyPressed()
{
    if (const std::optional<QString> target = m_model->deleteKeyTarget())
        confirmDelete(*target);
}

bool LibraryView::eventFilter(QObject *watched, QEvent *event)
{
    // One wheel notch gives angleDelta 120. With singleStep 20 and 3 wheel scroll lines, it
    // scrolls 120 × 20 × 3 / 120 = 60 pixels. The sign is flipped, so a wheel turned down
    // (negative delta) scrolls to the right.
    if (m_tagBar && watched == m_tagBar->viewport() && event->type() == QEvent::Wheel) {
        // A vertical wheel scrolls the tag bar sideways, as a sideways one does.
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint degrees = wheel->angleDelta();
        int step = 0;
        // A pixel delta, as touchpads send, is used as it is when present; in both cases the
        // larger axis decides the step.
        if (!pixels.isNull())
            step = std::abs(pixels.y()) > std::abs(pixels.x()) ? pixels.y() : pixels.x();
        else
            step = (std::abs(degrees.y()) > std::abs(degrees.x()) ? degrees.y() : degrees.x())
                * m_tagBar->horizontalScrollBar()->singleStep() * QApplication::wheelScrollLines() / 120;
        scrollTagBar(-step);
        wheel->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // Key presses on a chip go to tagBarKey; keys it does not handle fall through to the
        // checks below.
        if (auto *chip = qobject_cast<TagFilterChip *>(watched); chip && m_chips.contains(chip)
            && tagBarKey(chip, static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
    }
    if (m_list && watched == m_list->viewport()) {
        // The right button opens the row's menu (on the context-menu event) and leaves the
        // selection alone.
        const QEvent::Type type = event->type();
        // Right-button press, release and double-click are swallowed so the row under the pointer
        // is not selected; the context-menu event still opens the row's menu.
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
             || type == QEvent::MouseButtonDblClick)
            && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            return true;
        // Viewport events end here and never reach the list and panel checks below.
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_list && event->type() == QEvent::FocusIn
        && (static_cast<QFocusEvent *>(event)->reason() == Qt::TabFocusReason
            || static_cast<QFocusEvent *>(event)->reason() == Qt::BacktabFocusReason)) {
        // The row a screen reader reads as current as the focus comes in is the selected one:
        // with no song chosen yet, the current row becomes the chosen one.
        QItemSelectionModel *selection = m_list->selectionModel();
        // When a song is already chosen, focus coming in leaves the selection as it is.
        if (m_model->selectedSongId())
            return false;
        QModelIndex current = selection->currentIndex();
        // With no current row, the first row is used.
        if (!current.isValid() && m_list->model()->rowCount() > 0)
            current = m_list->model()->index(0, 0);
        if (current.isValid() && !selection->isSelected(current))
            selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        // Returning false lets the list still receive its focus-in event.
        return false;
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        // Return opens the focused row's song, as a double click does.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_list->currentIndex();
        // Return and keypad Enter open the row; the same keys with any other modifier do not.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && current.isValid()) {
            if (m_openSongWindow)
                m_openSongWindow(m_model->songs()->keyAt(current.row()));
            event->accept();
            return true;
        }
    }
    // Other key presses on the list or the panel go to handleKey; a key it does not handle passes
    // on.
    if ((watched == m_list || watched == m_panel) && event->type() == QEvent::KeyPress) {
        if (handleKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        return false;
    }
    if (watched == m_panel) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            // Only drags that carry URLs are accepted; others fall through to the default
            // handling.
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            // Every dropped URL is handed to the model, which decides what to import.
            m_model->handleDrop(drop->mimeData()->urls());
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
