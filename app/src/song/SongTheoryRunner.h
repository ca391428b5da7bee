#pragma once

// The song screen's backend operations on one song (the Theory menu's items).
//
//     SongTheoryRunner(BackendViewModel *backend, QWidget *dialogParent,
//                      SongCallback onSongUpdated = {}, QObject *parent = nullptr);
//     void setSong(const Song &song);   // the song the screen shows
//
// Each operation takes the song id, sets isGeneratingTheory until its task ends, clears
// theoryError when it starts and sets it when it fails, and hands every song the backend
// returns to onSongUpdated. One operation runs at a time: a call while one runs does
// nothing. Save dialogs go through Seams::current(). When the runner is destroyed while an
// operation runs, the task stops at its next step and nothing more reaches the callback.

#include "bridge/records/Song.h"
#include "ui/seams/Seams.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

class BackendViewModel;
class QWidget;

class SongTheoryRunner : public QObject
{
    Q_OBJECT

public:
    using SongCallback = std::function<void(const Song &)>;
    // An operation that yields one song; called once, on the GUI thread.
    using SongOperation = std::function<QCoro::Task<Song>()>;

    SongTheoryRunner(BackendViewModel *backend, QWidget *dialogParent, SongCallback onSongUpdated = {},
                     QObject *parent = nullptr);

    const Song &song() const { return m_song; }
    void setSong(const Song &song);

    bool isGeneratingTheory() const { return m_isGeneratingTheory; }
    const std::optional<QString> &theoryError() const { return m_theoryError; }

    // Awaits the operation and hands its song to the callback, or shows its error.
    void runTheory(SongOperation operation);

    // The menu's items.
    void generateChords(const QString &songId);
    void generateTabs(const QString &songId);
    void generateEcosystem(const QString &songId); // without features
    void enrichAll(const QString &songId); // chords, tabs and ecosystem
    void exportMIDI(const QString &songId);
    void exportMusicXML(const QString &songId);
    void generateAudioForSong(const QString &songId);
    void alignLyricsForSong(const QString &songId);
    void reAnalyzeAudio(const QString &songId);
    void postProductionEcosystem(const QString &songId);

    // The audio job is checked every interval, at most maxChecks times (3 s and 120).
    void setAudioPolling(std::chrono::milliseconds interval, int maxChecks);

    static QStringList enrichFeatures();

Q_SIGNALS:
    void isGeneratingTheoryChanged(bool generating);
    void theoryErrorChanged(const std::optional<QString> &error);

private:
    bool begin();
    void finish();
    void setGenerating(bool generating);
    void setTheoryError(const std::optional<QString> &error);
    // Hands a song to the callback; false when this runner did not survive it.
    static bool deliver(QPointer<SongTheoryRunner> self, const Song &song);
    // The end of an operation that yields one song: the song reported, or the failure shown.
    static void settle(const QPointer<SongTheoryRunner> &self, const std::optional<Song> &song, const QString &failure);

    static QCoro::Task<> run(QPointer<SongTheoryRunner> self, SongOperation operation);
    static QCoro::Task<> runExportMIDI(QPointer<SongTheoryRunner> self, QPointer<BackendViewModel> backend,
                                       QString songId, std::optional<QString> title);
    static QCoro::Task<> runExportMusicXML(QPointer<SongTheoryRunner> self, QPointer<BackendViewModel> backend,
                                           QString songId, std::optional<QString> title);
    static QCoro::Task<> runGenerateAudio(QPointer<SongTheoryRunner> self, QPointer<BackendViewModel> backend,
                                          QString songId, std::chrono::milliseconds interval, int maxChecks);
    static QCoro::Task<> runReAnalyze(QPointer<SongTheoryRunner> self, QPointer<BackendViewModel> backend,
                                      QString songId, QString audioFile);
    static QCoro::Task<> runPostProduction(QPointer<SongTheoryRunner> self, QPointer<BackendViewModel> backend,
                                           QString songId, AudioAnalysisResult analysis);

    QPointer<BackendViewModel> m_backend;
    QPointer<QWidget> m_dialogParent;
    SongCallback m_onSongUpdated;
    Seams m_seams;
    Song m_song;
    bool m_isGeneratingTheory = false;
    std::optional<QString> m_theoryError;
    std::chrono::milliseconds m_pollInterval{3000};
    int m_maxChecks = 120;
};
