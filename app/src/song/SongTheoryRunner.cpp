/*
 * Runs song operations against the backend, one at a time. Each entry point calls begin, which
 * refuses while a run is active and clears the last error. It then starts a coroutine that holds a
 * QPointer to the runner and stops whenever the runner is gone after a suspension. A resulting
 * song reaches the host through deliver, a failure becomes theoryError, and finish clears the busy
 * flag. Exports add a save dialog and a background file write, and audio generation polls its job.
 */
#include "SongTheoryRunner.h"

#include "bridge/BackendViewModel.h"
#include "bridge/BackendViewModelResults.h"
#include "bridge/RPCClientError.h"
#include "song/core/AnalysisEncoding.h"
#include "song/core/ExportFiles.h"
#include "song/core/SongExportText.h"
#include "ui/core/ErrorText.h"
#include "ui/seams/Seams.h"

#include <QCoro/QCoroTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Throws processNotRunning when the backend is gone. It is always called inside a try, so this
// becomes an ordinary failure message.
BackendViewModel &require(const QPointer<BackendViewModel> &backend)
{
    if (!backend)
        throw RPCClientError::processNotRunning();
    return *backend;
}

JSONValue jsonObject(const QMap<QString, JSONValue> &members)
{
    // Copies the members into a JSON object in the QMap's key order.
    JSONValue object = JSONValue::object();
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace

SongTheoryRunner::SongTheoryRunner(BackendViewModel *backend, QWidget *dialogParent, SongCallback onSongUpdated,
                                   QObject *parent)
    : QObject(parent),
      m_backend(backend),
      m_dialogParent(dialogParent),
      m_onSongUpdated(std::move(onSongUpdated)),
      m_seams(Seams::current())
{ }

void SongTheoryRunner::setSong(const Song &song)
{
    m_song = song;
}

void SongTheoryRunner::setAudioPolling(std::chrono::milliseconds interval, int maxChecks)
{
    m_pollInterval = interval;
    m_maxChecks = maxChecks;
}

QStringList SongTheoryRunner::enrichFeatures()
{
    return {u"chords"_s, u"tabs"_s, u"ecosystem"_s};
}

void SongTheoryRunner::setGenerating(bool generating)
{
    // Emits only on a real change, so listeners are not told twice.
    if (m_isGeneratingTheory == generating)
        return;
    m_isGeneratingTheory = generating;
    Q_EMIT isGeneratingTheoryChanged(generating);
}

void SongTheoryRunner::setTheoryError(const std::optional<QString> &error)
{
    if (m_theoryError == error)
        return;
    m_theoryError = error;
    Q_EMIT theoryErrorChanged(m_theoryError);
}

bool SongTheoryRunner::begin()
{
    // A second request while one runs is dropped without touching the error. The busy flag is
    // raised before the error is cleared.
    if (m_isGeneratingTheory)
        return false;
    setGenerating(true);
    setTheoryError(std::nullopt);
    return true;
}

void SongTheoryRunner::finish()
{
    setGenerating(false);
}

// Returns false when the callback destroyed the runner. Callers then return at once, without
// calling finish on a dead object.
bool SongTheoryRunner::deliver(QPointer<SongTheoryRunner> self, const Song &song)
{
    // A copy: the host may destroy this runner from inside the callback.
    const SongCallback callback = self->m_onSongUpdated;
    if (callback)
        callback(song);
    return !self.isNull();
}

// --- the runner ------------------------------------------------------------------------

void SongTheoryRunner::runTheory(SongOperation operation)
{
    // An empty operation does nothing, not even clearing the error.
    if (!operation || !begin())
        return;
    run(QPointer<SongTheoryRunner>(this), std::move(operation));
}

void SongTheoryRunner::settle(const QPointer<SongTheoryRunner> &self, const std::optional<Song> &song,
                              const QString &failure)
{
    // A runner destroyed mid-run gets nothing. A song is delivered, and a missing song stores the
    // failure text. finish follows either way, unless the callback destroyed the runner.
    if (!self)
        return;
    if (song) {
        if (!deliver(self, *song))
            return;
    } else {
        self->setTheoryError(failure);
    }
    self->finish();
}

QCoro::Task<> SongTheoryRunner::run(QPointer<SongTheoryRunner> self, SongOperation operation)
{
    std::optional<Song> song;
    QString failure;
    try {
        // The operation is called inside the try, so a throw from require before any await is
        // caught with the backend's own errors.
        QCoro::Task<Song> working = operation();
        song = co_await working;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    settle(self, song, failure);
}

void SongTheoryRunner::generateChords(const QString &songId)
{
    // The closure holds the backend pointer and the id by copy, so the operation does not depend
    // on the runner.
    runTheory([backend = m_backend, songId] { return require(backend).generateChords(songId); });
}

void SongTheoryRunner::generateTabs(const QString &songId)
{
    runTheory([backend = m_backend, songId] { return require(backend).generateTabs(songId); });
}

void SongTheoryRunner::generateEcosystem(const QString &songId)
{
    runTheory([backend = m_backend, songId] { return require(backend).generateEcosystem(songId, std::nullopt); });
}

void SongTheoryRunner::enrichAll(const QString &songId)
{
    runTheory([backend = m_backend, songId] { return require(backend).enrichSong(songId, enrichFeatures()); });
}

void SongTheoryRunner::alignLyricsForSong(const QString &songId)
{
    runTheory([backend = m_backend, songId] { return require(backend).alignLyrics(songId); });
}

// --- MIDI and sheet music ----------------------------------------------------------------

void SongTheoryRunner::exportMIDI(const QString &songId)
{
    if (!begin())
        return;
    // The title is taken now, so a later setSong does not change the proposed file name.
    runExportMIDI(QPointer<SongTheoryRunner>(this), m_backend, songId, m_song.title);
}

QCoro::Task<> SongTheoryRunner::runExportMIDI(QPointer<SongTheoryRunner> self, QPointer<BackendViewModel> backend,
                                              QString songId, std::optional<QString> title)
{
    std::optional<BackendViewModel::MIDIExport> exported;
    QString failure;
    try {
        auto exporting = require(backend).exportMIDI(songId);
        exported = co_await exporting;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    // Every later step first checks self and ends quietly if the runner was destroyed meanwhile.
    if (!self)
        co_return;
    if (!exported) {
        self->setTheoryError(failure);
        self->finish();
        co_return;
    }
    // The updated song is delivered before the dialog, so the host has it even if the save is
    // cancelled.
    if (!deliver(self, exported->song))
        co_return;
    // An export with no file path finishes without a dialog or an error.
    if (exported->midiPath.isEmpty()) {
        self->finish();
        co_return;
    }
    const QString target = self->m_seams.fileDialogs().saveFile(
        self->m_dialogParent, u"Export MIDI"_s, SongExportText::fileName(title, u"mid"_s), u"MIDI (*.mid)"_s);
    // Checked again after the dialog, since the runner may have been destroyed while it was open.
    if (!self)
        co_return;
    // An empty target means the dialog was cancelled. The run finishes with no error.
    if (target.isEmpty()) {
        self->finish();
        co_return;
    }
    // Copies on a background task. A returned string is the error, and no value means success.
    auto copying = ExportFiles::copyRegularFileInBackground(exported->midiPath, target);
    const std::optional<QString> error = co_await copying;
    if (!self)
        co_return;
    if (error)
        self->setTheoryError(*error);
    self->finish();
}

void SongTheoryRunner::exportMusicXML(const QString &songId)
{
    if (!begin())
        return;
    runExportMusicXML(QPointer<SongTheoryRunner>(this), m_backend, songId, m_song.title);
}

QCoro::Task<> SongTheoryRunner::runExportMusicXML(QPointer<SongTheoryRunner> self, QPointer<BackendViewModel> backend,
                                                  QString songId, std::optional<QString> title)
{
    std::optional<QString> content;
    QString failure;
    try {
        auto exporting = require(backend).exportMusicXML(songId);
        content = co_await exporting;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (!content) {
        self->setTheoryError(failure);
        self->finish();
        co_return;
    }
    // Unlike the MIDI export, no song is delivered here. Only the returned text is saved.
    const QString target = self->m_seams.fileDialogs().saveFile(self->m_dialogParent, u"Export Sheet Music"_s,
                                                                SongExportText::fileName(title, u"musicxml"_s),
                                                                u"MusicXML (*.musicxml)"_s);
    if (!self)
        co_return;
    if (target.isEmpty()) {
        self->finish();
        co_return;
    }
    auto writing = ExportFiles::writeTextInBackground(target, *content);
    const std::optional<QString> error = co_await writing;
    if (!self)
        co_return;
    if (error)
        self->setTheoryError(*error);
    self->finish();
}

// --- audio ---------------------------------------------------------------------------------

void SongTheoryRunner::generateAudioForSong(const QString &songId)
{
    if (!begin())
        return;
    // The interval and check limit are copied at start, so setAudioPolling affects only later
    // runs.
    runGenerateAudio(QPointer<SongTheoryRunner>(this), m_backend, songId, m_pollInterval, m_maxChecks);
}

QCoro::Task<> SongTheoryRunner::runGenerateAudio(QPointer<SongTheoryRunner> self, QPointer<BackendViewModel> backend,
                                                 QString songId, std::chrono::milliseconds interval, int maxChecks)
{
    std::optional<QString> jobId;
    QString failure;
    try {
        auto starting = require(backend).generateAudio(songId, u"balanced"_s, 1);
        jobId = co_await starting;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (!jobId) {
        self->setTheoryError(failure);
        self->finish();
        co_return;
    }

    // Waits before every check, so the first check comes one interval after the job starts. With
    // maxChecks 3, a third non-final status ends the run; any value of 1 or less still allows one
    // check.
    for (int checks = 0;;) {
        auto pause = QCoro::sleepFor(interval);
        co_await pause;
        if (!self)
            co_return;
        std::optional<BackendViewModel::AudioJobStatus> job;
        try {
            auto checking = require(backend).checkAudioJob(*jobId);
            job = co_await checking;
        } catch (...) {
            // A failed status request ends the whole run, rather than being retried on the next
            // check.
            failure = ErrorText::describe(std::current_exception());
        }
        if (!self)
            co_return;
        if (!job) {
            self->setTheoryError(failure);
            self->finish();
            co_return;
        }
        // A completed job must name a file. The file is stored in the song's audio_file field, and
        // the updated song is delivered.
        if (job->status == u"completed"_s) {
            if (!job->audioFile || job->audioFile->isEmpty()) {
                self->setTheoryError(u"Audio generation finished without an audio file"_s);
                self->finish();
                co_return;
            }
            std::optional<Song> updated;
            try {
                QMap<QString, JSONValue> fields;
                fields.insert(u"audio_file"_s, *job->audioFile);
                auto updating = require(backend).updateSong(songId, fields);
                updated = co_await updating;
            } catch (...) {
                failure = ErrorText::describe(std::current_exception());
            }
            if (!self)
                co_return;
            if (updated) {
                if (!deliver(self, *updated))
                    co_return;
            } else {
                self->setTheoryError(failure);
            }
            self->finish();
            co_return;
        }
        // Any status other than completed or failed keeps the loop polling.
        if (job->status == u"failed"_s) {
            self->setTheoryError(u"Audio generation failed"_s);
            self->finish();
            co_return;
        }
        if (++checks >= maxChecks) {
            self->setTheoryError(u"Audio generation did not finish in time"_s);
            self->finish();
            co_return;
        }
    }
}

void SongTheoryRunner::reAnalyzeAudio(const QString &songId)
{
    // Without an audio file the request is ignored, with no error set. The file comes from the
    // stored song, while songId comes from the caller.
    if (!m_song.audioFile || !begin())
        return;
    runReAnalyze(QPointer<SongTheoryRunner>(this), m_backend, songId, *m_song.audioFile);
}

QCoro::Task<> SongTheoryRunner::runReAnalyze(QPointer<SongTheoryRunner> self, QPointer<BackendViewModel> backend,
                                             QString songId, QString audioFile)
{
    std::optional<Song> updated;
    QString failure;
    try {
        auto analysing = require(backend).analyzeAudio(audioFile, false, false);
        const BackendViewModel::AudioAnalysisResponse response = co_await analysing;
        // Returning here skips settle, since there is no runner left to report to.
        if (!self)
            co_return;
        QMap<QString, JSONValue> fields;
        // The analysis is encoded and stored whole in the song's audio_metadata field.
        const JSONValue audioMetadata = jsonObject(AnalysisEncoding::encodeAnalysis(response.analysis));
        fields.insert(u"audio_metadata"_s, audioMetadata);
        auto updating = require(backend).updateSong(songId, fields);
        updated = co_await updating;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    settle(self, updated, failure);
}

void SongTheoryRunner::postProductionEcosystem(const QString &songId)
{
    // The busy check comes first, so a missing-analysis error is never set while another run is
    // active.
    if (m_isGeneratingTheory)
        return;
    if (!m_song.audioMetadata) {
        setTheoryError(u"No audio analysis data. Run Re-Analyze Audio first."_s);
        return;
    }
    // begin cannot refuse here, because the flag was just checked. It also clears the error.
    begin();
    runPostProduction(QPointer<SongTheoryRunner>(this), m_backend, songId, *m_song.audioMetadata);
}

QCoro::Task<> SongTheoryRunner::runPostProduction(QPointer<SongTheoryRunner> self, QPointer<BackendViewModel> backend,
                                                  QString songId, AudioAnalysisResult analysis)
{
    std::optional<Song> updated;
    QString failure;
    try {
        const QMap<QString, JSONValue> audioMetadata = AnalysisEncoding::encodeAnalysis(analysis);
        auto generating = require(backend).generateEcosystemWithAudio(songId, audioMetadata);
        updated = co_await generating;
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    settle(self, updated, failure);
}
