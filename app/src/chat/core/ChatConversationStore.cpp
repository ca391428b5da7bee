/*
 * Keeps the chat sessions in memory, newest update first, with a copy of the current one, and
 * writes the whole list back to one JSON file after each change. The constructor loads the file.
 * createNew, addMessage and deleteConversation change the list, announce it through
 * conversationsChanged, move the current copy along with it and then call save. load and save go
 * through ChatFileFormat. A file that load could not read sets m_fileUnreadable, so the next save
 * renames that file aside before writing. The per-session count of awaited replies lives only
 * here; save writes only the sessions.
 */
#include "ChatConversationStore.h"

#include "bridge/AppError.h"
#include "bridge/AppLog.h"
#include "chat/core/ChatFileFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::StringLiterals;

ChatConversationStore::ChatConversationStore(QObject *parent) : ChatConversationStore(defaultSavePath(), parent)
{ }

ChatConversationStore::ChatConversationStore(const QString &savePath, QObject *parent)
    : QObject(parent), m_savePath(savePath)
{
    // A folder that cannot be made shows up as a failed save.
    QDir().mkpath(QFileInfo(m_savePath).absolutePath());
    // load() runs before any receiver can be connected, so its signals here reach nobody; a
    // missing file leaves the list empty and no session current.
    load();
}

QString ChatConversationStore::defaultSavePath()
{
    // If the data location comes back empty, the fallback keeps the file under the home folder
    // instead of at "/LyrantisAgent/conversations.json" at the file system root.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + u"/.local/share"_s;
    return folder + u"/LyrantisAgent/conversations.json"_s;
}

std::optional<ChatConversation> ChatConversationStore::conversation(const QUuid &id) const
{
    const ChatConversation *found = find(id);
    // Returns a copy, which stays valid after the list changes, unlike the pointer from find.
    return found ? std::optional(*found) : std::nullopt;
}

const ChatConversation *ChatConversationStore::find(const QUuid &id) const
{
    // Linear scan in list order, so the first match wins if two sessions share an id; the pointer
    // aims into m_conversations and goes stale once the list is sorted, prepended to or filtered.
    for (const ChatConversation &conversation : m_conversations)
        if (conversation.id == id)
            return &conversation;
    return nullptr;
}

const ChatConversation *ChatConversationStore::newest() const
{
    // The list is kept sorted newest first, so the newest session is simply the first one.
    return m_conversations.isEmpty() ? nullptr : &m_conversations.first();
}

void ChatConversationStore::load()
{
    QFile file(m_savePath);
    // A missing file is not a failure: m_fileUnreadable keeps its value and nothing is emitted.
    if (!file.exists())
        return;
    // Each of the three failure points (open, read, parse) fills failure with its message; the
    // parsed list is taken only when none does.
    std::optional<QString> failure;
    QList<ChatConversation> loaded;
    if (!file.open(QIODevice::ReadOnly)) {
        failure = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            failure = file.errorString();
        } else {
            try {
                loaded = ChatFileFormat::read(bytes);
            } catch (const AppError &error) {
                failure = error.description();
            }
        }
    }
    // On failure the in-memory sessions stay as they were, and the flag makes the next save() keep
    // the bad file instead of overwriting it.
    if (failure) {
        m_fileUnreadable = true;
        AppLog::error(u"Failed to load conversations: "_s + *failure);
        return;
    }
    m_fileUnreadable = false;
    m_conversations = std::move(loaded);
    // The file's order is not relied on; sorting restores the newest-first rule before anyone is
    // told.
    sortConversations();
    Q_EMIT conversationsChanged();
    // The newest loaded session becomes current, or none when the file held an empty array.
    setCurrent(newest() ? std::optional(*newest()) : std::nullopt);
}

bool ChatConversationStore::setAsideUnreadableFile()
{
    if (!QFile::exists(m_savePath))
        return true;
    QString aside = m_savePath + u".unreadable"_s;
    // Picks the first free name: "conversations.json.unreadable", then "….unreadable-2",
    // "….unreadable-3" and so on, so files kept earlier are never replaced.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = m_savePath + u".unreadable-"_s + QString::number(n);
    QFile file(m_savePath);
    if (!file.rename(aside)) {
        AppLog::error(u"Failed to save conversations: the unreadable file could not be moved aside: "_s
                      + file.errorString());
        return false;
    }
    AppLog::info(u"Kept the unreadable conversations file as "_s + aside);
    return true;
}

void ChatConversationStore::save()
{
    // An unreadable file is stored data: it is kept beside the new one, never written over.
    if (m_fileUnreadable) {
        // If the move fails, nothing is written and the flag stays set, so the next save tries the
        // move again.
        if (!setAsideUnreadableFile())
            return;
        m_fileUnreadable = false;
    }
    const QByteArray bytes = ChatFileFormat::write(m_conversations);
    QSaveFile file(m_savePath);
    // Each step runs only if the previous one succeeded; without commit() QSaveFile discards its
    // temporary file, so a failed step leaves the old file untouched. Failures are only logged and
    // callers are not told.
    const bool written = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.write(bytes) == bytes.size()
        && file.commit();
    if (!written)
        AppLog::error(u"Failed to save conversations: "_s + file.errorString());
}

void ChatConversationStore::createNew()
{
    ChatConversation conversation = ChatConversation::create(u"tevrin"_s);
    // Prepended without a sort, so the new session is first in the list whatever its update time.
    m_conversations.prepend(conversation);
    // The list changes before the current session does, so a receiver of
    // currentConversationChanged already finds the new session in conversations().
    Q_EMIT conversationsChanged();
    setCurrent(std::move(conversation));
    save();
}

bool ChatConversationStore::selectConversation(const QUuid &id)
{
    std::optional<ChatConversation> found = conversation(id);
    if (!found)
        return false;
    setCurrent(std::move(found));
    return true;
}

void ChatConversationStore::addMessage(const ChatMessage &message)
{
    if (m_currentConversation)
        addMessage(message, m_currentConversation->id);
}

bool ChatConversationStore::addMessage(const ChatMessage &message, const QUuid &conversationId)
{
    const auto it = std::find_if(m_conversations.begin(), m_conversations.end(),
                                 [&](const ChatConversation &c) { return c.id == conversationId; });
    if (it == m_conversations.end())
        return false;
    it->addMessage(message);
    // Copied before sorting, because the sort moves elements and the iterator may then point at a
    // different session.
    const ChatConversation changed = *it;
    sortConversations();
    Q_EMIT conversationsChanged();
    // The current copy is replaced only when it is the changed session, which keeps it equal to
    // its entry in the list.
    if (m_currentConversation && m_currentConversation->id == conversationId)
        setCurrent(changed);
    save();
    return true;
}

void ChatConversationStore::deleteConversation(const QUuid &id)
{
    const qsizetype removed = m_conversations.removeIf([&](const ChatConversation &c) { return c.id == id; });
    // The new current session is chosen before anyone hears of the change, so that nothing reacting
    // to the shorter list sees a current session that is gone.
    const bool currentRemoved = m_currentConversation && m_currentConversation->id == id;
    if (currentRemoved)
        m_currentConversation = newest() ? std::optional(*newest()) : std::nullopt;
    // An unknown id removes nothing and emits nothing, but the list is still saved.
    if (removed > 0)
        Q_EMIT conversationsChanged();
    if (currentRemoved)
        Q_EMIT currentConversationChanged();
    save();
}

QList<QHash<QString, QString>> ChatConversationStore::apiMessages(const QUuid &conversationId) const
{
    const std::optional<ChatConversation> found = conversation(conversationId);
    if (!found)
        return {};
    QList<QHash<QString, QString>> history = found->apiMessages();
    // Keeps only the most recent messages: 25 messages give mid(5), the last 20.
    if (history.size() > historyLimit)
        history = history.mid(history.size() - historyLimit);
    return history;
}

QList<QHash<QString, QString>> ChatConversationStore::currentApiMessages() const
{
    if (!m_currentConversation)
        return {};
    return apiMessages(m_currentConversation->id);
}

void ChatConversationStore::setAwaitingReply(const QUuid &conversationId, bool awaiting)
{
    int &count = m_awaiting[conversationId];
    // Counting per session keeps the wait shown until the last reply: two sends then one reply
    // leave 1. The count never drops below zero, reaching zero removes the entry, and the signal
    // is emitted on every call, even when nothing changed.
    count = std::max(0, count + (awaiting ? 1 : -1));
    if (count == 0)
        m_awaiting.remove(conversationId);
    Q_EMIT awaitingRepliesChanged();
}

void ChatConversationStore::setCurrent(std::optional<ChatConversation> conversation)
{
    const bool hadOne = m_currentConversation.has_value();
    m_currentConversation = std::move(conversation);
    // Silent only when there is no current session before or after; replacing one with an equal-id
    // copy still emits, which is how addMessage reports new messages in the current session.
    if (hadOne || m_currentConversation)
        Q_EMIT currentConversationChanged();
}

void ChatConversationStore::sortConversations()
{
    // Newest update first; the stable sort keeps sessions with equal update times in their
    // existing relative order.
    std::stable_sort(m_conversations.begin(), m_conversations.end(),
                     [](const ChatConversation &a, const ChatConversation &b) { return a.updatedAt > b.updatedAt; });
}
