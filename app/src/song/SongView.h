#pragma once

// The song screen: one Song, read in view mode.
//
//     SongView(const Song &song, BackendViewModel *backend,
//              SongView::SongCallback onSongUpdated = {}, QWidget *parent = nullptr);
//     void setSong(const Song &song);
//
// Hosts (the Explore result pane, the library detail pane, the chat's song card, the song
// window) build it with the song, the shared BackendViewModel and, when they replace their
// shown song after an operation of the screen changed it, a callback that receives the
// changed song; without one the host keeps showing the song it passed. The screen never
// replaces its song on its own: a host that has a new song calls setSong(), which builds
// the presentation again (groups the user opened stay open). Showing the screen starts no
// work and loads nothing.

#include "bridge/records/Song.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class BackendViewModel;
class QScrollArea;
class QVBoxLayout;

class SongView : public QWidget
{
    Q_OBJECT

public:
    using SongCallback = std::function<void(const Song &)>;

    SongView(const Song &song, BackendViewModel *backend, SongCallback onSongUpdated = {}, QWidget *parent = nullptr);

    const Song &song() const { return m_song; }
    // Shows another song (nothing happens when it equals the shown one).
    void setSong(const Song &song);

    BackendViewModel *backend() const { return m_backend; }
    const SongCallback &onSongUpdated() const { return m_onSongUpdated; }

    // The line under the notes naming a failed theory operation; none hides it.
    const std::optional<QString> &theoryError() const { return m_theoryError; }
    void setTheoryError(const std::optional<QString> &error);

    QScrollArea *scrollArea() const { return m_scroll; }
    // The presentation inside the scroll area, rebuilt for every song.
    QWidget *content() const { return m_content; }

private:
    void rebuild();
    void buildError(QVBoxLayout *layout);
    void buildViewMode(QVBoxLayout *layout);
    QWidget *headerBlock();
    QWidget *songTagsView(const QStringList &tags, bool editable);
    QWidget *sourceAttributionView(const SongSourceInfo &info);
    QWidget *inspiredByBlock(const QStringList &nodeIds);
    QWidget *sectionBlock(const SongSection &section);
    QWidget *musicTheoryContent(const MusicTheory &theory);
    QWidget *guitarTabsContent(const QString &tabs);
    QWidget *instrumentationContent(const QStringList &instruments);
    QWidget *footer(const SongMeta &meta);
    QWidget *collapsible(const QString &title, QWidget *content, const QString &name);
    QWidget *divider();

    Song m_song;
    BackendViewModel *m_backend;
    SongCallback m_onSongUpdated;
    std::optional<QString> m_theoryError;
    QSet<QString> m_expandedGroups;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    class QLabel *m_theoryErrorLabel = nullptr;
};
