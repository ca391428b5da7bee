#include "SongDetailHost.h"

#include "bridge/BackendViewModel.h"
#include "song/SongActionsView.h"
#include "song/SongView.h"

#include <QFrame>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SongDetailHost::SongDetailHost(BackendViewModel *backend, QWidget *parent) : QWidget(parent), m_backend(backend)
{
    setObjectName(u"songDetailHost"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A song changed by the screen or the bar replaces the shown one and goes back to the
    // library. Their answers can come after this pane has gone (its window closed).
    QPointer<SongDetailHost> self(this);
    const auto replace = [self](const Song &changed) {
        if (!self)
            return;
        self->setSong(changed);
        Q_EMIT self->songUpdated(changed);
    };
    m_view = new SongView(Song(), backend, replace);
    column->addWidget(m_view, 1);
    auto *divider = new QFrame(this);
    divider->setObjectName(u"actionsDivider"_s);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    m_actions = new SongActionsView(Song(), backend, replace);
    column->addWidget(m_actions);
    // The shown song changed anywhere in the application (another window, another screen).
    // Only the pane follows: the library's selection may already be on its way to another song.
    if (backend) {
        connect(backend, &BackendViewModel::songChanged, this, [this](const Song &changed) {
            if (m_song && m_song->id && m_song->id == changed.id && *m_song != changed)
                setSong(changed);
        });
    }
}

void SongDetailHost::setSong(const Song &song)
{
    m_song = song;
    m_view->setSong(song);
    m_actions->setSong(song);
}
