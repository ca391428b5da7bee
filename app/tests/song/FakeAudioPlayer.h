#pragma once

// A scripted audio player: opening succeeds or fails on the next turn of the event loop,
// and the test moves its position and ends its playback by hand.

#include "song/AudioPlayerView.h"
#include "song/core/AudioPlayer.h"

#include <QList>
#include <QPointer>
#include <QTimer>

class FakeAudioPlayer : public AudioPlayer
{
public:
    // What the next players made by the factory do.
    struct Script
    {
        double duration = 10;
        std::optional<QString> failure;
        bool refusesToPlay = false;
    };

    static Script &script()
    {
        static Script value;
        return value;
    }
    static QList<QPointer<FakeAudioPlayer>> &made()
    {
        static QList<QPointer<FakeAudioPlayer>> players;
        return players;
    }
    // Installs the factory and forgets earlier players.
    static void install()
    {
        script() = Script{};
        made().clear();
        AudioPlayerView::setPlayerFactory([] {
            auto *player = new FakeAudioPlayer;
            made().append(player);
            return player;
        });
    }

    QString openedPath;
    bool playing = false;
    double position = 0;
    int stops = 0;

    void open(const QString &path) override
    {
        openedPath = path;
        const Script plan = script();
        QTimer::singleShot(0, this, [this, plan] {
            if (plan.failure) {
                Q_EMIT failed(*plan.failure);
            } else {
                m_duration = plan.duration;
                m_refuses = plan.refusesToPlay;
                Q_EMIT loaded();
            }
        });
    }
    void play() override { playing = !m_refuses; }
    void pause() override { playing = false; }
    void stop() override
    {
        playing = false;
        ++stops;
    }
    bool isPlaying() const override { return playing; }
    double currentTime() const override { return position; }
    void setCurrentTime(double seconds) override { position = seconds; }
    double duration() const override { return m_duration; }

private:
    double m_duration = 0;
    bool m_refuses = false;
};
