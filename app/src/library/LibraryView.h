#pragma once

#include "ui/seams/Seams.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>

class BackendViewModel;
class ContactResolver;
class FailureNotice;
class LibraryModel;
class LibraryPlaceholder;
class NewSongSheet;
class ProgressSpinner;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class SongDetailHost;
class SongListRow;
class TagFilterChip;

// The Library tab: the song list with its search, add menu, content-type filter,
// favourites-first switch, tag bar and status line on the left, the selected song on the
// right. Rows open a menu (open in a window, favourite, delete after confirmation); a
// double-click opens the song in its own window; files dropped on the list are imported.
// Keys on the list panel: "f" moves to the search field, Escape clears the search; on the
// focused list, Delete or Backspace asks the row menu's question about the selected song
// while its row is shown, and deletes it on Delete.
class LibraryView : public QWidget
{
    Q_OBJECT

public:
    using OpenSongWindow = std::function<void(const QString &songId)>;

    LibraryView(BackendViewModel *backend, ContactResolver *contactResolver, OpenSongWindow openSongWindow,
                QWidget *parent = nullptr, Seams seams = Seams::current());

    LibraryModel *model() const { return m_model; }
    QListView *songList() const { return m_list; }
    SongListRow *rowDelegate() const { return m_row; }
    QWidget *listPanel() const { return m_panel; }
    QMenu *addMenu() const { return m_addMenu; }
    SongDetailHost *detailHost() const { return m_detail; }
    QList<TagFilterChip *> tagChips() const { return m_chips; }
    // The failures said in view: the list's load (in the list's place), the search (by its
    // field) and the selected song's load (in the detail pane).
    FailureNotice *listFailure() const { return m_listFailure; }
    FailureNotice *searchFailure() const { return m_searchFailure; }
    FailureNotice *detailFailure() const { return m_detailFailure; }

    // The context menu of the row with this id (made on demand; deleted when closed).
    QMenu *rowMenu(const QString &songId);
    // The new-song sheet while it is open.
    NewSongSheet *newSongSheet() const;

    // The add menu's actions.
    void showNewSongSheet();
    void importTextFile();
    void importAudioFile();
    void importLibraryFile();
    void exportAllSongs();
    // Asks the one deletion question (naming the song) and deletes on its Delete.
    void confirmDelete(const QString &songId);
    // The question, with the song's title in it.
    static MessageBoxes::Message deleteQuestion(const QString &title);
    // Readies the fonts, glyphs and symbols of the screen's rows drawn in `font` ahead of its
    // first showing (idle time after start).
    static void warmUp(const QFont &font);
    // Whether a window other than this one holds unsaved edits of the song.
    bool isEditedInAnotherWindow(const QString &songId) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void warmUpHidden();
    QWidget *makeSearchRow();
    QWidget *makeFilterToolbar();
    QWidget *makeListContent();
    QWidget *makeDetailPanel();
    void buildAddMenu();
    bool handleKey(QKeyEvent *event);
    void deleteKeyPressed();
    void rebuildTagBar();
    void refreshTagSelection();
    // Shows the arrows on the sides of the tag bar where chips lie past its edge.
    void refreshTagArrows();
    void scrollTagBar(int pixels);
    // A key on a focused chip: Home and End go to the first and last chip, typed letters to
    // the next chip whose tag begins with them. True when the key was used.
    bool tagBarKey(TagFilterChip *chip, QKeyEvent *event);
    void refreshCount();
    void refreshListContent();
    void refreshSearch();
    void refreshStatus();
    void refreshDetail();
    void refreshFailures();
    void syncSelection();
    // After a search is cleared and the whole list is back: the selected row scrolled into view.
    void revealSelectionIfAsked();

    QPointer<BackendViewModel> m_backend;
    QPointer<ContactResolver> m_contactResolver;
    OpenSongWindow m_openSongWindow;
    Seams m_seams;
    LibraryModel *m_model;

    QWidget *m_panel = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clearSearch = nullptr;
    ProgressSpinner *m_searchBusy = nullptr;
    QToolButton *m_addButton = nullptr;
    QMenu *m_addMenu = nullptr;
    QLabel *m_count = nullptr;
    QButtonGroup *m_contentTypes = nullptr;
    QToolButton *m_favoritesFirst = nullptr;
    QWidget *m_tagStrip = nullptr; // the tag bar between its two arrows
    QScrollArea *m_tagBar = nullptr;
    QToolButton *m_tagsLeft = nullptr;
    QToolButton *m_tagsRight = nullptr;
    QHBoxLayout *m_tagRow = nullptr;
    QList<TagFilterChip *> m_chips;
    QString m_tagTyped; // the letters typed on the tag bar in quick succession
    QElapsedTimer m_tagTypedAt;
    QLabel *m_status = nullptr;
    FailureNotice *m_searchFailure = nullptr;
    FailureNotice *m_listFailure = nullptr;
    QWidget *m_noRows = nullptr; // the list's place while no rows can be shown (a failure says why)
    QWidget *m_detailFailurePage = nullptr;
    FailureNotice *m_detailFailure = nullptr;
    QStackedWidget *m_listContent = nullptr;
    QWidget *m_loading = nullptr;
    QListView *m_list = nullptr;
    SongListRow *m_row = nullptr;
    LibraryPlaceholder *m_empty = nullptr;
    QLabel *m_emptyHeadline = nullptr;
    QLabel *m_emptyHint = nullptr;
    QStackedWidget *m_detailStack = nullptr;
    LibraryPlaceholder *m_detailPlaceholder = nullptr;
    SongDetailHost *m_detail = nullptr;
    QPointer<NewSongSheet> m_sheet;
    bool m_syncing = false; // the list's selection is being set from the model
    bool m_revealSelection = false; // a search was cleared; its list is still on its way
};
