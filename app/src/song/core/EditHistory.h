#pragma once

#include "EditSnapshot.h"

#include <QList>
#include <QString>
#include <optional>

// The undo and redo history of the song edit form, last entry on top.
//
// Before every edit the form records the state it stood in. Typing is grouped: an edit of
// the same burst as the previous one (the same non-empty burst name, e.g. the field, and
// at most burstPauseMs after it) records nothing, so one undo takes back a whole run of
// typing in one field. An edit without a burst name (a tag added or removed) always records.
// A new record empties the redo history; the oldest records beyond maxUndoSteps are dropped.
class EditHistory
{
public:
    static constexpr qsizetype maxUndoSteps = 50;
    static constexpr qint64 burstPauseMs = 1000;

    // Records `before`, the form ahead of an edit made at `atMs` (a monotonic clock).
    void record(const EditSnapshot &before, const QString &burst, qint64 atMs);

    // Takes the top undo entry and keeps `current` for redo; none when there is nothing to undo.
    std::optional<EditSnapshot> undo(const EditSnapshot &current);
    // Takes the top redo entry and keeps `current` for undo; none when there is nothing to redo.
    std::optional<EditSnapshot> redo(const EditSnapshot &current);

    void clear();
    // The next edit starts a new record even when it continues the last burst.
    void endBurst();

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    const QList<EditSnapshot> &undoStack() const { return m_undo; }
    const QList<EditSnapshot> &redoStack() const { return m_redo; }

private:
    QList<EditSnapshot> m_undo;
    QList<EditSnapshot> m_redo;
    QString m_burst;
    qint64 m_lastEditMs = 0;
};
