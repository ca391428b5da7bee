#include "SongDetailHost.h"

#include "bridge/BackendViewModel.h"
#include "song/SongView.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SongDetailHost::SongDetailHost(BackendViewModel *backend, QWidget *parent) : QWidget(parent), m_backend(backend)
{
    setObjectName(u"songDetailHost"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // An operation of the song screen that changes the song hands it back to the library.
    m_view = new SongView(Song(), backend, [this](const Song &changed) {
        m_song = changed;
        m_view->setSong(changed);
        Q_EMIT songUpdated(changed);
    });
    column->addWidget(m_view, 1);
}

void SongDetailHost::setSong(const Song &song)
{
    m_song = song;
    m_view->setSong(song);
}
