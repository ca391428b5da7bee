#pragma once

// The edit form of the song screen: title, genre, mood, BPM, key, tags, lyrics and notes,
// and the line naming a failed save.
//
// The form keeps one undo history (EditHistory) over all its fields: a run of typing in one
// field is one step, each tag added or removed is one. The editors' own undo is switched
// off: Ctrl+Z and Ctrl+Shift+Z typed in them are passed on as undoKeyPressed() and
// redoKeyPressed(), and their context menus' Undo and Redo act on the form's history, so
// the screen decides whether its Undo or Redo answers.

#include "song/core/EditHistory.h"
#include "song/core/EditSnapshot.h"

#include <QElapsedTimer>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class SongEditTagControl;
class TagRow;

class SongEditForm : public QWidget
{
    Q_OBJECT

public:
    explicit SongEditForm(QWidget *parent = nullptr);

    // Fills the form for a new edit: the fields, the tag field closed and empty, no error,
    // an empty history. `fromDraft` says the fields are a stored draft of unsaved changes;
    // the form's status line then says so.
    void start(const EditSnapshot &snapshot, bool fromDraft = false);
    // The status line's text ("" when hidden).
    QString statusText() const;

    EditSnapshot snapshot() const;
    // Writes the eight fields without recording a step.
    void applySnapshot(const EditSnapshot &snapshot);

    // Adds the tag field's text as a tag (trimmed, lower-case, once) and closes the field.
    void commitNewTag();
    // Removes every entry that is the same tag.
    void removeTag(const QString &tag);

    const EditHistory &history() const { return m_history; }
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    void undo();
    void redo();
    void clearHistory();

    bool isAddingTag() const;
    QString newTagText() const;

    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *lyricsEditor() const { return m_lyrics; }
    TagRow *tagRow() const { return m_tagRow; }
    SongEditTagControl *tagControl() const { return m_tagControl; }

Q_SIGNALS:
    void historyChanged();
    // Ctrl+Z / Ctrl+Shift+Z typed in one of the form's editors.
    void undoKeyPressed();
    void redoKeyPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *lineEdit(const QString &placeholder, const QString &name, const QString &hint);
    QPlainTextEdit *textEditor(const QString &name, const QString &hint);
    void takeOverUndo(QWidget *editor);
    void edited(const QString &burst);
    void setTags(const QStringList &tags);
    void showTags();

    QLineEdit *m_title;
    QLineEdit *m_genre;
    QLineEdit *m_mood;
    QLineEdit *m_bpm;
    QLineEdit *m_key;
    TagRow *m_tagRow;
    SongEditTagControl *m_tagControl;
    QPlainTextEdit *m_lyrics;
    QPlainTextEdit *m_notes;
    QLabel *m_status;

    QStringList m_tags;
    // The form as last recorded or applied: the state an edit started from.
    EditSnapshot m_shown;
    EditHistory m_history;
    QElapsedTimer m_clock;
    bool m_applying = false;
};
