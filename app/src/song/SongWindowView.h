#pragma once

#include "bridge/records/Song.h"
#include "song/SongView.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class BackendViewModel;
class FailureNotice;
class SongActionsView;
class QStackedLayout;

// The content of a song window: loads the song with one get_song when it first comes on
// screen, shows "Loading song..." meanwhile, then the song screen. "Song not found" shows only
// when the backend answers that it has no such song (at the load, or when a save was refused
// and the song is asked for again: deleted in another window); any other failure is said with
// Retry. The window title follows the shown song, and the shown song follows the copies the
// backend view model publishes after a change made anywhere.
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
    // The failure of the load (on its own page) or of the check after a refused save (above
    // the song); hidden while there is none.
    FailureNotice *loadFailure() const { return m_loadFailure; }
    FailureNotice *checkFailure() const { return m_checkFailure; }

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
    void retryLoad();

    QString m_songId;
    QPointer<BackendViewModel> m_backend;
    std::optional<Song> m_song;
    bool m_isLoading = true;
    bool m_started = false;
    QStackedLayout *m_stack;
    QWidget *m_loadingPage;
    QWidget *m_notFoundPage;
    QWidget *m_failurePage;
    FailureNotice *m_loadFailure;
    FailureNotice *m_checkFailure;
    QWidget *m_songPage;
    QPointer<SongView> m_songView;
    QPointer<SongActionsView> m_songActions;
    QString m_title;
};
