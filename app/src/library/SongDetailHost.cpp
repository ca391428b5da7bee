#include "SongDetailHost.h"

#include "bridge/BackendViewModel.h"
#include "song/SongActionsView.h"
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
        setSong(changed);
        Q_EMIT songUpdated(changed);
    });
    column->addWidget(m_view, 1);
    // A refined song replaces the shown one, as any change of the song screen does.
    m_actions = new SongActionsView(Song(), backend, [this](const Song &refined) {
        setSong(refined);
        Q_EMIT songUpdated(refined);
    });
    column->addWidget(m_actions);
}

void SongDetailHost::setSong(const Song &song)
{
    m_song = song;
    m_view->setSong(song);
    m_actions->setSong(song);
}
