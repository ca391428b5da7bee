#pragma once

// The action bar of one song: copy lyrics or JSON, export (text, Markdown, JSON, PDF, the
// studio format), save as a new version, refine, send to the studio, print.
//
//     SongActionsView(const Song &song, BackendViewModel *backend,
//                     SongActionsView::SongCallback onRefined = {}, QWidget *parent = nullptr);
//
// onRefined receives the refined song after Refine and the new copy after Save as Version
// (also when the bar has gone meanwhile); the bar keeps acting on the song it was built
// with until setSong(). Dialogs, the clipboard and printing go through Seams::current().
// While shown, the bar offers "Print Song…" and answers it when its window is the active one.

#include "bridge/records/Song.h"
#include "ui/seams/Seams.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class BackendViewModel;
class QPushButton;
class QToolButton;
class ProgressSpinner;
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

    bool isRefining() const { return m_isRefining; }
    bool isExporting() const { return m_isExporting; }
    bool isSendingToStudio() const { return m_isSendingToStudio; }
    const std::optional<QString> &refineError() const { return m_refineError; }
    const std::optional<QString> &exportMessage() const { return m_exportMessage; }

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

private:
    void printIfActive();
    static QCoro::Task<> runExport(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend, QString id,
                                   QString format, QString ext);
    static QCoro::Task<> runSaveAsVersion(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend,
                                          QString id, SongCallback onRefined);
    static QCoro::Task<> runRefine(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend, QString id,
                                   SongCallback onRefined);
    static QCoro::Task<> runSendToStudio(QPointer<SongActionsView> self, QPointer<BackendViewModel> backend,
                                         QString id);

    void rebuild();
    void setExporting(bool on);
    void setRefining(bool on);
    void setSendingToStudio(bool on);
    void setRefineError(const std::optional<QString> &error);
    // Shows the message; after durationMs the line clears and `done` runs.
    void showExportMessage(const QString &text, int durationMs, std::function<void()> done);
    void setExportMessage(const std::optional<QString> &message);
    bool writeText(const QString &path, const QString &text);

    Song m_song;
    QPointer<BackendViewModel> m_backend;
    SongCallback m_onRefined;
    Seams m_seams;
    bool m_isRefining = false;
    bool m_isExporting = false;
    bool m_isSendingToStudio = false;
    std::optional<QString> m_refineError;
    std::optional<QString> m_exportMessage;

    QList<QWidget *> m_idOnly;
    QToolButton *m_exportButton;
    QPushButton *m_saveVersionButton;
    QPushButton *m_refineButton;
    ProgressSpinner *m_refineSpinner;
    QPushButton *m_studioButton;
    ProgressSpinner *m_studioSpinner;
    StatusLine *m_messageLine;
    StatusLine *m_errorLine;
};
