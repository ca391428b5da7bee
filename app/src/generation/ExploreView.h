#pragma once

#include "shell/TabNavigationPayload.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class BackendViewModel;
class ContactResolver;
class PayloadBinding;
class SongGenerationQueue;

// The song-generation (Explore) screen.
class ExploreView : public QWidget
{
    Q_OBJECT

public:
    enum class CreativeMode { surprise, guided, full };

    // Takes the backend, the contact resolver, the song queue and the tab container's
    // pending payload for the Explore tab. Only payloads that arrive while the screen
    // exists are read.
    ExploreView(BackendViewModel *backend, ContactResolver *contactResolver, SongGenerationQueue *songQueue,
                PayloadBinding *incomingPayload, QWidget *parent = nullptr);

    CreativeMode creativeMode() const { return m_creativeMode; }
    const std::optional<QString> &selectedPerson() const { return m_selectedPerson; }
    const QString &theme() const { return m_theme; }
    const QString &mood() const { return m_mood; }
    const QString &prompt() const { return m_prompt; }
    const std::optional<QStringList> &pendingGraphNodeIds() const { return m_pendingGraphNodeIds; }

private:
    // Takes every payload: guided mode with its person, theme, emotion, prompt and node ids.
    bool takePayload(const TabNavigationPayload &payload);

    QPointer<BackendViewModel> m_backend;
    QPointer<ContactResolver> m_contactResolver;
    QPointer<SongGenerationQueue> m_songQueue;
    CreativeMode m_creativeMode = CreativeMode::guided;
    QString m_prompt;
    std::optional<QString> m_selectedPerson;
    QString m_mood;
    QString m_theme;
    std::optional<QStringList> m_pendingGraphNodeIds;
};
