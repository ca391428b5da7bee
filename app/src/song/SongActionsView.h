#pragma once

// The action bar of one song: copy lyrics or JSON, export (text, Markdown, JSON, PDF, the
// studio format), save as a new version, refine, send to the studio, print.
//
//     SongActionsView(const Song &song, BackendViewModel *backend,
//                     SongActionsView::SongCallback onRefined = {}, QWidget *parent = nullptr);
//
// onRefined receives the refined song after Refine and the new copy after Save as Version
// (also when the bar has gone meanwhile, so a host's callback guards itself); the bar keeps
// acting on the song it was built with until setSong(). Busy flags and status lines belong
// to the song their action was started for: a bar given another song shows that song's
// state, an action still running for the earlier one finishes for it and hands its result
// to nobody. Dialogs, the clipboard and printing go through Seams::current(). While shown,
// the bar offers "Print Song…" and answers it when its window is the active one.
// Ctrl+Shift+C copies the lyrics from anywhere in the widget that holds the bar.

#include "bridge/records/Song.h"
#include "ui/seams/Seams.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class BackendViewModel;
class QPushButton;
class QShortcut;
class QToolButton;
class ProgressSpinner;
class FailureNotice;
class StatusLine;

class SongActionsView : public QWidget
{
    Q_OBJECT

public:
    using SongCallback = std::function<void(const Song &)>;

    static constexpr int exportMessageMs = 2000;
    static constexpr int versionMessageMs = 3000;
    static constexpr int studioMessageMs = 3000;

    SongActionsView(const Song &song, BackendViewModel *backend, SongCallback onRefined = {},
                    QWidget *parent = nullptr);

    const Song &song() const { return m_song; }
    void setSong(const Song &song);

    bool isRefining() const { return shown().refining; }
    bool isExporting() const { return shown().exporting; }
    bool isSendingToStudio() const { return shown().sending; }
    const std::optional<QString> &refineError() const { return shown().refineError; }
    const std::optional<QString> &exportMessage() const { return shown().exportMessage; }

    void copyLyrics();
    void copyJSON();
    // Asks the backend for the text in `format` and saves it under a name ending in `ext`.
    void exportAs(const QString &format, const QString &ext);
    // Saves the printed pages as a PDF file.
    void exportPDF();
    // Shows the print panel for the printed pages.
    void printSong();
    void saveAsNewVersion();
    void refine();
    void sendToStudio();

Q_SIGNALS:
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The busy flags and status lines of one song.
    struct State
    {
        bool refining = false;
        bool exporting = false;
        bool sending = false;
        std::optional<QString> refineError;
        std::optional<QString> exportMessage;
        bool isEmpty() const { return !refining && !exporting && !sending && !refineError && !exportMessage; }
    };

    // The song an action belongs to: its id, "" for a song without one.
    static QString keyOf(const Song &song) { return song.id.value_or(QString()); }
    const State &shown() const;
    State &stateOf(const QString &key) { return m_states[key]; }
    // Shows the state again when it is the shown song's; forgets an empty state of another song.
    void changed(const QString &key);
    // Hands a song to the callback: while the bar shows the song the action began on, or
    // after the bar has gone.
    static void deliver(const QPointer<SongActionsView> &self, const QString &key, const SongCallback &onRefined,
                        const Song &song);

    void printIfActive();
    void placeShortcut();
    static QCoro::Task<> runExport(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend, QString id,
                                   QString format, QString ext, std::optional<QString> title);
    static QCoro::Task<> runPdfExport(QPointer<SongActionsView> self, QString key, Song song, QString path);
    static QCoro::Task<> runSaveAsVersion(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend,
                                          QString id, SongCallback onRefined);
    static QCoro::Task<> runRefine(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend, QString id,
                                   SongCallback onRefined);
    static QCoro::Task<> runSendToStudio(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend,
                                         QString id);

    void rebuild();
    void setExporting(const QString &key, bool on);
    void setRefining(const QString &key, bool on);
    void setSendingToStudio(const QString &key, bool on);
    void setRefineError(const QString &key, const std::optional<QString> &error);
    // Shows the message; after durationMs the line clears and `done` runs.
    void showExportMessage(const QString &key, const QString &text, int durationMs, std::function<void()> done);
    void setExportMessage(const QString &key, const std::optional<QString> &message);

    Song m_song;
    QPointer<BackendViewModel> m_backend;
    SongCallback m_onRefined;
    Seams m_seams;
    QHash<QString, State> m_states;
    QPointer<QShortcut> m_copyShortcut;

    QList<QWidget *> m_idOnly;
    QToolButton *m_exportButton;
    QPushButton *m_saveVersionButton;
    QPushButton *m_refineButton;
    ProgressSpinner *m_refineSpinner;
    QPushButton *m_studioButton;
    ProgressSpinner *m_studioSpinner;
    StatusLine *m_messageLine;
    FailureNotice *m_errorLine;
};
