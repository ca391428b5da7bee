/*
 * Drives an inline player made of a play and pause button, a seekable track and the elapsed and
 * total times. Each non-spontaneous showing starts loading a new AudioPlayer, which is kept in
 * m_loading until it reports loaded and only then adopted as m_player, replacing any earlier one.
 * While playing, a 100 ms timer polls the player's time and notices when playback stops by itself.
 * Hiding stops playback unless the view is being carried to a new parent; in that case
 * setCarried(false) stops it if the view ends up hidden.
 */
#include "AudioPlayerView.h"

#include "MediaAudioPlayer.h"
#include "PlaybackTrack.h"
#include "SongLabels.h"
#include "bridge/AppLog.h"
#include "song/core/MeasureFormat.h"
#include "song/core/PlaybackRules.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// One factory is shared by every view; when it is empty, makePlayer creates a MediaAudioPlayer.
AudioPlayerView::PlayerFactory &playerFactory()
{
    static AudioPlayerView::PlayerFactory factory;
    return factory;
}

AudioPlayer *makePlayer()
{
    if (playerFactory())
        return playerFactory()();
    return new MediaAudioPlayer;
}

QFont timeFont()
{
    return SongLabels::monospaced(TextStyle::Caption);
}

} // namespace

AudioPlayerView::AudioPlayerView(const QString &audioPath, QWidget *parent)
    : QWidget(parent),
      m_audioPath(audioPath),
      m_timer(new QTimer(this)),
      m_button(new QToolButton(this)),
      m_track(new PlaybackTrack(this)),
      m_elapsed(new QLabel(this)),
      m_total(new QLabel(this))
{
    setObjectName(u"audioPlayer"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(10);

    m_button->setObjectName(u"playPauseButton"_s);
    m_button->setAutoRaise(true);
    m_button->setFixedSize(28, 28);
    const int iconSize = QFontInfo(TextStyles::font(TextStyle::Title3)).pixelSize();
    m_button->setIconSize(QSize(iconSize, iconSize));
    m_button->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_s);
    connect(m_button, &QToolButton::clicked, this, &AudioPlayerView::togglePlayback);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);

    m_track->setObjectName(u"playbackTrack"_s);
    connect(m_track, &PlaybackTrack::seekRequested, this, &AudioPlayerView::seek);
    layout->addWidget(m_track, 1, Qt::AlignVCenter);

    m_elapsed->setObjectName(u"elapsedTime"_s);
    m_elapsed->setFont(timeFont());
    m_elapsed->setFixedWidth(40);
    m_elapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TextStyles::setTextColor(m_elapsed, TextStyles::foreground(TextForeground::Secondary, palette()));
    layout->addWidget(m_elapsed, 0, Qt::AlignVCenter);

    auto *separator = new QLabel(u"/"_s, this);
    separator->setFont(TextStyles::font(TextStyle::Caption));
    TextStyles::setTextColor(separator, TextStyles::foreground(TextForeground::Tertiary, palette()));
    layout->addWidget(separator, 0, Qt::AlignVCenter);

    m_total->setObjectName(u"totalTime"_s);
    m_total->setFont(timeFont());
    m_total->setFixedWidth(40);
    m_total->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TextStyles::setTextColor(m_total, TextStyles::foreground(TextForeground::Tertiary, palette()));
    layout->addWidget(m_total, 0, Qt::AlignVCenter);

    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &AudioPlayerView::tick);
    refresh();
}

AudioPlayerView::~AudioPlayerView()
{
    // A load still in progress is dropped, and the current player is stopped before it is deleted.
    delete m_loading.data();
    if (m_player)
        m_player->stop();
    delete m_player.data();
}

void AudioPlayerView::setPlayerFactory(PlayerFactory factory)
{
    playerFactory() = std::move(factory);
}

QString AudioPlayerView::formatTime(double seconds)
{
    // A time the formatter cannot express is shown as --:--.
    return MeasureFormat::minutesSeconds(seconds).value_or(u"--:--"_s);
}

void AudioPlayerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window coming back from being minimised is no new showing, nor is the end of a move.
    if (!event->spontaneous() && !m_carried)
        preparePlayer();
}

void AudioPlayerView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window hides spontaneously, so playback goes on; only a non-spontaneous hide
    // stops it.
    if (!event->spontaneous() && !m_carried)
        stopPlayback();
}

void AudioPlayerView::setCarried(bool carried)
{
    m_carried = carried;
    // The hide during the move was skipped, so a move that ends with the view not shown stops
    // playback here.
    if (!carried && !isVisible())
        stopPlayback();
}

void AudioPlayerView::preparePlayer()
{
    if (!QFileInfo::exists(m_audioPath))
        return;
    // Only the newest load may be adopted, so an earlier attempt that is still loading is deleted.
    delete m_loading.data();
    AudioPlayer *player = makePlayer();
    player->setParent(this);
    m_loading = player;
    const QString path = m_audioPath;
    connect(player, &AudioPlayer::loaded, this, [this, player] {
        // Checking m_loading ignores a loaded signal from a player that is no longer the pending
        // one, such as an adopted player reporting loaded again.
        if (m_loading == player)
            adoptPlayer(player);
    });
    connect(player, &AudioPlayer::failed, this, [this, player, path](const QString &description) {
        AppLog::error(u"AudioPlayer: failed to load "_s + path + u": "_s + description);
        if (m_loading == player)
            m_loading = nullptr;
        // deleteLater is used rather than delete because the player is still emitting its failed
        // signal.
        player->deleteLater();
    });
    // Opening comes after the connections, so a result reported during open is not missed.
    player->open(m_audioPath);
}

void AudioPlayerView::adoptPlayer(AudioPlayer *player)
{
    m_loading = nullptr;
    if (m_player && m_player != player) {
        // The earlier player never outlives its replacement, not even when it still plays.
        m_player->stop();
        m_player->deleteLater();
        m_timer->stop();
        m_isPlaying = false;
    }
    // The duration is read once, when the player is adopted; seeking and progress both use this
    // value.
    m_duration = player->duration();
    m_player = player;
    refresh();
}

void AudioPlayerView::togglePlayback()
{
    if (!m_player)
        return;
    if (m_isPlaying) {
        m_player->pause();
        m_timer->stop();
    } else {
        // Where PlaybackRules says so for this time and duration, playback starts again from zero.
        if (PlaybackRules::restartsFromBeginning(m_player->currentTime(), m_player->duration()))
            m_player->setCurrentTime(0);
        m_player->play();
        m_timer->start();
    }
    // The state is read back from the player, so a play that did not start leaves the button on
    // Play and the timer stopped.
    m_isPlaying = m_player->isPlaying();
    if (!m_isPlaying)
        m_timer->stop();
    refresh();
}

void AudioPlayerView::tick()
{
    if (!m_player) {
        m_timer->stop();
        return;
    }
    m_currentTime = m_player->currentTime();
    // A player that stopped on its own, for example at the end of the file, turns the button back
    // to Play.
    if (!m_player->isPlaying()) {
        m_isPlaying = false;
        m_timer->stop();
    }
    refresh();
}

void AudioPlayerView::seek(double x, double width)
{
    // PlaybackRules maps the click's x within the track width to a time, and no time means the
    // click is ignored. The shown time moves at once, even when no player is loaded.
    const std::optional<double> time = PlaybackRules::seekTime(x, width, m_duration);
    if (!time)
        return;
    if (m_player)
        m_player->setCurrentTime(*time);
    m_currentTime = *time;
    refresh();
}

void AudioPlayerView::stopPlayback()
{
    if (m_player)
        m_player->stop();
    m_timer->stop();
    m_isPlaying = false;
    refresh();
}

void AudioPlayerView::refresh()
{
    const QString name = m_isPlaying ? u"Pause"_s : u"Play"_s;
    // The accessible name records the state on show, so the icon is rebuilt only when the playing
    // state changes.
    if (m_button->accessibleName() != name) {
        m_button->setIcon(Icons::icon(m_isPlaying ? u"pause.fill"_s : u"play.fill"_s, Color::brandAccent()));
        m_button->setAccessibleName(name);
    }
    m_track->setFraction(PlaybackRules::progress(m_currentTime, m_duration));
    m_track->setTimes(m_currentTime, m_duration);
    m_elapsed->setText(formatTime(m_currentTime));
    m_total->setText(formatTime(m_duration));
}

void AudioPlayerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette());
    painter.setBrush(Color::withOpacity(secondary, 0.06));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}
