#pragma once

#include "core/NewSongFields.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class BackendViewModel;
class ProgressSpinner;
class FailureNotice;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct Song;

// The sheet for writing a song by hand: title (required), genre, mood, tempo, key, lyrics,
// notes and comma-separated tags, sent to "create_song". On success the new song goes to
// `onCreated` and the sheet closes; a failure shows its text under the form. Cancel closes
// the sheet at once; a request under way still completes and still reports its song.
class NewSongSheet : public QDialog
{
    Q_OBJECT

public:
    using OnCreated = std::function<void(const Song &song)>;

    NewSongSheet(BackendViewModel *backend, OnCreated onCreated, QWidget *parent = nullptr);

    NewSongFields fields() const;
    bool isCreating() const { return m_isCreating; }
    const std::optional<QString> &error() const { return m_error; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The "Create Song" action (also Return); does nothing while the button is disabled.
    void createSong();

private:
    static QCoro::Task<> create(QPointer<NewSongSheet> self, QPointer<BackendViewModel> backend, JSONValue fields,
                                OnCreated onCreated);
    void setIsCreating(bool creating);
    void setError(const std::optional<QString> &error);
    void refreshButton();
    QLineEdit *addField(class QBoxLayout *into, const QString &label, const QString &placeholder, int width = -1);

    QPointer<BackendViewModel> m_backend;
    OnCreated m_onCreated;
    bool m_isCreating = false;
    std::optional<QString> m_error;

    QLineEdit *m_title = nullptr;
    QLineEdit *m_genre = nullptr;
    QLineEdit *m_mood = nullptr;
    QLineEdit *m_bpm = nullptr;
    QLineEdit *m_key = nullptr;
    QPlainTextEdit *m_lyrics = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLineEdit *m_tags = nullptr;
    FailureNotice *m_failure = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_cancel = nullptr;
    ProgressSpinner *m_spinner = nullptr;
};
