#pragma once

#include "bridge/records/Song.h"
#include "song/SongView.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class BackendViewModel;
class SongActionsView;
class QStackedLayout;

// The content of a song window: loads the song with one get_song when it first comes on
// screen, shows "Loading song..." meanwhile, then the song screen, or "Song not found"
// when the load failed (no retry), or when a save was refused and the song no longer
// loads (deleted in another window). The window title follows the shown song, and the shown
// song follows the copies the backend view model publishes after a change made anywhere.
class SongWindowView : public QWidget
{
    Q_OBJECT

public:
    SongWindowView(const QString &songId, BackendViewModel *backend, QWidget *parent = nullptr);

    const QString &songId() const { return m_songId; }
    const std::optional<Song> &song() const { return m_song; }
    bool isLoading() const { return m_isLoading; }
    // "Song" while no song is shown, else its title or "Untitled".
    QString title() const;

    // The song screen, or nullptr while no song is shown.
    SongView *songView() const { return m_songView; }

Q_SIGNALS:
    void titleChanged(const QString &title);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    // After the backend refused a save: a song that no longer loads is shown as not found.
    QCoro::Task<> checkStillExists();
    // Shows another song, as the screen's callbacks do.
    void showSong(const Song &song);
    void refresh();

    QString m_songId;
    QPointer<BackendViewModel> m_backend;
    std::optional<Song> m_song;
    bool m_isLoading = true;
    bool m_started = false;
    QStackedLayout *m_stack;
    QWidget *m_loadingPage;
    QWidget *m_notFoundPage;
    QWidget *m_songPage;
    QPointer<SongView> m_songView;
    QPointer<SongActionsView> m_songActions;
    QString m_title;
};
