/*
 * Shows an audio file's name beside a waveform symbol and, below them, an AudioPlayerView while
 * the file exists. updatePlayer creates or deletes the player; it runs at construction and at each
 * non-spontaneous showing outside a move. carryTo and endCarry pass the moving state on to the
 * player, so a change of parent does not stop playback.
 */
#include "AudioFileBox.h"

#include "AudioPlayerView.h"
#include "SongLabels.h"
#include "SongPalette.h"
#include "ui/Color.h"
#include "ui/SymbolView.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AudioFileBox::AudioFileBox(const QString &audioPath, QWidget *parent)
    : QWidget(parent), m_audioPath(audioPath), m_layout(new QVBoxLayout(this))
{
    setObjectName(u"audioFileBox"_s);
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setSpacing(6);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    const int symbolSize = QFontInfo(TextStyles::font(TextStyle::Caption)).pixelSize();
    row->addWidget(new SymbolView(u"waveform"_s, symbolSize, SongPalette::blue(), this), 0, Qt::AlignVCenter);
    QLabel *name =
        SongLabels::text(QFileInfo(audioPath).fileName(), TextStyle::Caption, TextForeground::Secondary, this);
    name->setObjectName(u"audioFileName"_s);
    name->setWordWrap(false);
    row->addWidget(name, 1, Qt::AlignVCenter);
    m_layout->addLayout(row);
    // The player is added after the name row, so it is always the last item in the layout.
    updatePlayer();
}

void AudioFileBox::showEvent(QShowEvent *event)
{
    // Before the player's own showing, so a file that appeared meanwhile is loaded.
    if (!event->spontaneous() && !m_carried)
        updatePlayer();
    QWidget::showEvent(event);
}

void AudioFileBox::carryTo(QWidget *parent)
{
    // The flag is set before setParent, which hides the box, so the player's hide handling sees
    // the move and keeps playing.
    m_carried = true;
    if (m_player)
        m_player->setCarried(true);
    setParent(parent);
}

void AudioFileBox::endCarry()
{
    if (!m_carried)
        return;
    m_carried = false;
    if (m_player)
        m_player->setCarried(false);
}

void AudioFileBox::updatePlayer()
{
    const bool exists = QFileInfo::exists(m_audioPath);
    if (exists && !m_player) {
        m_player = new AudioPlayerView(m_audioPath, this);
        m_layout->addWidget(m_player);
    } else if (!exists && m_player) {
        // Deleting through the QPointer leaves it null, so a file that comes back later gets a new
        // player.
        delete m_player.data();
    }
}

void AudioFileBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::withOpacity(SongPalette::blue(), 0.06));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}
