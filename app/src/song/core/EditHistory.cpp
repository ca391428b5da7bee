/*
 * Keeps undo and redo stacks of form snapshots and groups continuous typing into one undo entry.
 * undo and redo each end the current burst, so typing after them starts a new entry.
 */
#include "EditHistory.h"

void EditHistory::record(const EditSnapshot &before, const QString &burst, qint64 atMs)
{
    // The pause counts from the previous edit, not from the start of the burst: edits to one field
    // at 0, 800 and 1900 ms record at 0, continue at 800 (800 ≤ 1000), and record again at 1900
    // (1100 > 1000).
    const bool continues = !burst.isEmpty() && burst == m_burst && atMs - m_lastEditMs <= burstPauseMs;
    m_burst = burst;
    m_lastEditMs = atMs;
    // Redo is emptied even by an edit that records nothing, since any edit makes the redo states
    // stale.
    m_redo.clear();
    if (continues)
        return;
    m_undo.append(before);
    while (m_undo.size() > maxUndoSteps)
        m_undo.removeFirst();
}

std::optional<EditSnapshot> EditHistory::undo(const EditSnapshot &current)
{
    endBurst();
    if (m_undo.isEmpty())
        return std::nullopt;
    EditSnapshot previous = m_undo.takeLast();
    m_redo.append(current);
    return previous;
}

std::optional<EditSnapshot> EditHistory::redo(const EditSnapshot &current)
{
    endBurst();
    if (m_redo.isEmpty())
        return std::nullopt;
    EditSnapshot next = m_redo.takeLast();
    m_undo.append(current);
    while (m_undo.size() > maxUndoSteps)
        m_undo.removeFirst();
    return next;
}

void EditHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
    endBurst();
}

void EditHistory::endBurst()
{
    m_burst.clear();
}
