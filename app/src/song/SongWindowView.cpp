#include "SongWindowView.h"

#include "SongActionsView.h"
#include "SongLabels.h"
#include "SongView.h"
#include "bridge/BackendViewModel.h"
#include "bridge/RPCClientError.h"
#include "song/core/SongViewTexts.h"
#include "ui/ProgressSpinner.h"
#include "ui/SymbolView.h"

#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QWidget *centredPage(QWidget *parent, QVBoxLayout **layoutOut)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(8);
    layout->addStretch(1);
    *layoutOut = layout;
    return page;
}

} // namespace

SongWindowView::SongWindowView(const QString &songId, BackendViewModel *backend, QWidget *parent)
    : QWidget(parent), m_songId(songId), m_backend(backend), m_stack(new QStackedLayout(this))
{
    setObjectName(u"songWindowView"_s);

    QVBoxLayout *loading = nullptr;
    m_loadingPage = centredPage(this, &loading);
    m_loadingPage->setObjectName(u"songLoading"_s);
    loading->addWidget(new ProgressSpinner(ProgressSpinner::Size::regular, m_loadingPage), 0, Qt::AlignHCenter);
    QLabel *loadingText =
        SongLabels::text(u"Loading song..."_s, TextStyle::Body, TextForeground::Secondary, m_loadingPage);
    loadingText->setAlignment(Qt::AlignHCenter);
    loading->addWidget(loadingText, 0, Qt::AlignHCenter);
    loading->addStretch(1);

    QVBoxLayout *notFound = nullptr;
    m_notFoundPage = centredPage(this, &notFound);
    m_notFoundPage->setObjectName(u"songNotFound"_s);
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette());
    const int symbolSize = QFontInfo(TextStyles::font(TextStyle::LargeTitle)).pixelSize();
    notFound->addWidget(new SymbolView(u"exclamationmark.triangle"_s, symbolSize, secondary, m_notFoundPage), 0,
                        Qt::AlignHCenter);
    notFound->addWidget(
        SongLabels::text(u"Song not found"_s, TextStyle::Body, TextForeground::Secondary, m_notFoundPage), 0,
        Qt::AlignHCenter);
    notFound->addStretch(1);

    m_songPage = new QWidget(this);
    m_songPage->setObjectName(u"songPage"_s);
    auto *songLayout = new QVBoxLayout(m_songPage);
    songLayout->setContentsMargins(0, 0, 0, 0);
    songLayout->setSpacing(0);

    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_notFoundPage);
    m_stack->addWidget(m_songPage);
    m_title = title();
    refresh();
    // The shown song changed anywhere in the application (another window, another screen).
    if (backend) {
        connect(backend, &BackendViewModel::songChanged, this, [this](const Song &changed) {
            if (m_song && m_song->id == changed.id && *m_song != changed)
                showSong(changed);
        });
        // Deleted elsewhere: the window says so and keeps what it shows, edits included.
        connect(backend, &BackendViewModel::songDeleted, this, [this](const QString &id) {
            if (id == m_songId && m_songView)
                m_songView->markSongDeleted();
        });
    }
}

QString SongWindowView::title() const
{
    return m_song ? SongViewTexts::title(m_song->title) : u"Song"_s;
}

void SongWindowView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    load();
}

QCoro::Task<> SongWindowView::load()
{
    QPointer<SongWindowView> self(this);
    std::optional<Song> loaded;
    try {
        if (m_backend) {
            auto request = m_backend->getSong(m_songId);
            loaded = co_await request;
        }
    } catch (...) {
        // Any failure ends in "Song not found"; it is neither shown nor logged.
        loaded.reset();
    }
    if (!self)
        co_return;
    m_song = std::move(loaded);
    m_isLoading = false;
    refresh();
}

QCoro::Task<> SongWindowView::checkStillExists()
{
    QPointer<SongWindowView> self(this);
    bool gone = false;
    try {
        if (m_backend) {
            auto request = m_backend->getSong(m_songId);
            co_await request;
        }
    } catch (const RPCClientError &error) {
        // Only the backend's own answer says the song is gone; a lost connection does not.
        gone = error.errorCase() == RPCClientError::Case::serverError;
    } catch (...) {
    }
    if (!self || !gone)
        co_return;
    m_song.reset();
    m_isLoading = false;
    refresh();
}

void SongWindowView::showSong(const Song &song)
{
    m_song = song;
    m_isLoading = false;
    refresh();
}

void SongWindowView::refresh()
{
    if (m_song) {
        if (m_songView) {
            m_songView->setSong(*m_song);
            m_songActions->setSong(*m_song);
        } else {
            QPointer<SongWindowView> self(this);
            auto replace = [self](const Song &song) {
                if (self)
                    self->showSong(song);
            };
            // Built inside the window, so it is drawn with the window's palette from the start.
            m_songView = new SongView(*m_song, m_backend, replace, m_songPage);
            connect(m_songView, &SongView::saveRefused, this, [this](const QString &id) {
                if (id == m_songId)
                    checkStillExists();
            });
            m_songPage->layout()->addWidget(m_songView);
            auto *divider = new QFrame(m_songPage);
            divider->setObjectName(u"actionsDivider"_s);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Sunken);
            m_songPage->layout()->addWidget(divider);
            m_songActions = new SongActionsView(*m_song, m_backend, replace);
            m_songPage->layout()->addWidget(m_songActions);
        }
        m_stack->setCurrentWidget(m_songPage);
    } else {
        m_stack->setCurrentWidget(m_isLoading ? m_loadingPage : m_notFoundPage);
    }
    const QString current = title();
    if (current != m_title) {
        m_title = current;
        Q_EMIT titleChanged(current);
    }
}
