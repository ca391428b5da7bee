/*
 * Hosts one song window's content as a stack of four pages (loading, not found, load failure,
 * song) and switches between them from three pieces of state: m_song, m_isLoading and whether
 * m_loadFailure holds a failure. The first show starts load(), which asks the backend for the song
 * once. refresh() turns the state into the visible page and builds the song view and actions on
 * first use. The backend's songChanged and songDeleted signals keep an open song current, and a
 * refused save runs checkStillExists() to learn whether the song was removed.
 */
#include "SongWindowView.h"

#include "SongActionsView.h"
#include "SongLabels.h"
#include "SongView.h"
#include "bridge/BackendViewModel.h"
#include "bridge/RPCClientError.h"
#include "song/core/SongViewTexts.h"
#include "ui/FailureNotice.h"
#include "ui/ProgressSpinner.h"
#include "ui/core/ErrorText.h"
#include "ui/SymbolView.h"

#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds an empty page whose layout starts with a stretch and hands that layout back through
// layoutOut; callers add their widgets and then a closing stretch, so the content sits vertically
// centred.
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
    // The warning symbol takes the pixel size of the large-title font, so it scales with the text
    // styles rather than with a fixed number.
    const int symbolSize = QFontInfo(TextStyles::font(TextStyle::LargeTitle)).pixelSize();
    notFound->addWidget(new SymbolView(u"exclamationmark.triangle"_s, symbolSize, secondary, m_notFoundPage), 0,
                        Qt::AlignHCenter);
    notFound->addWidget(
        SongLabels::text(u"Song not found"_s, TextStyle::Body, TextForeground::Secondary, m_notFoundPage), 0,
        Qt::AlignHCenter);
    notFound->addStretch(1);

    QVBoxLayout *failed = nullptr;
    m_failurePage = centredPage(this, &failed);
    m_failurePage->setObjectName(u"songLoadFailed"_s);
    failed->setContentsMargins(24, 24, 24, 24);
    m_loadFailure = new FailureNotice(m_failurePage);
    m_loadFailure->setObjectName(u"songLoadFailure"_s);
    // Retry goes through retryLoad(), which switches back to the loading page before asking again.
    m_loadFailure->setAction(u"Retry"_s, [this] { retryLoad(); });
    failed->addWidget(m_loadFailure);
    failed->addStretch(1);

    m_songPage = new QWidget(this);
    m_songPage->setObjectName(u"songPage"_s);
    auto *songLayout = new QVBoxLayout(m_songPage);
    songLayout->setContentsMargins(0, 0, 0, 0);
    songLayout->setSpacing(0);
    m_checkFailure = new FailureNotice(m_songPage);
    m_checkFailure->setObjectName(u"songCheckFailure"_s);
    m_checkFailure->setContentsMargins(12, 8, 12, 8);
    // The notice is hidden first; checkStillExists() shows it again if the second attempt also
    // fails.
    m_checkFailure->setAction(u"Retry"_s, [this] {
        m_checkFailure->clearFailure();
        checkStillExists();
    });
    songLayout->addWidget(m_checkFailure);

    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_notFoundPage);
    m_stack->addWidget(m_failurePage);
    m_stack->addWidget(m_songPage);
    // m_title is set before the first refresh(), so refresh() emits titleChanged only when the
    // title later differs from the initial "Song".
    m_title = title();
    // m_isLoading starts true, so this first refresh shows the loading page until load() has
    // answered.
    refresh();
    // The shown song changed anywhere in the application (another window, another screen).
    if (backend) {
        connect(backend, &BackendViewModel::songChanged, this, [this](const Song &changed) {
            // Other songs, and copies equal to the one shown, are ignored, so an echo of an
            // unchanged song does not push it into the views again.
            if (m_song && m_song->id == changed.id && *m_song != changed)
                showSong(changed);
        });
        // Deleted elsewhere: the window says so and keeps what it shows, edits included.
        connect(backend, &BackendViewModel::songDeleted, this, [this](const QString &id) {
            // Before any song view exists (still loading, or never found) there is nothing to
            // mark.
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
    // The load runs once per widget; showing it again after a hide does not ask the backend again.
    if (m_started)
        return;
    m_started = true;
    load();
}

void SongWindowView::retryLoad()
{
    m_loadFailure->clearFailure();
    // Setting m_isLoading before refresh() makes the stack show the loading page instead of
    // falling back to the failure page while the new request runs.
    m_isLoading = true;
    refresh();
    load();
}

QCoro::Task<> SongWindowView::load()
{
    // The widget can be destroyed while the request is awaited; self is checked before any member
    // is touched again.
    QPointer<SongWindowView> self(this);
    std::optional<Song> loaded;
    std::optional<QString> failure;
    try {
        // A missing backend is reported like a stopped backend process, so it lands on the failure
        // page with Retry instead of "Song not found".
        if (!m_backend)
            throw RPCClientError::processNotRunning();
        auto request = m_backend->getSong(m_songId);
        loaded = co_await request;
    } catch (const RPCClientError &error) {
        // Only the backend's own answer means the song is not there.
        if (!error.isNotFound())
            failure = error.localizedDescription();
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    if (!self)
        co_return;
    // On a not-found answer both loaded and failure stay empty, so refresh() picks the not-found
    // page; on any other error failure is set and refresh() picks the failure page through
    // hasFailure().
    m_song = std::move(loaded);
    m_isLoading = false;
    if (failure && !m_song)
        m_loadFailure->showFailure(u"Could not load this song: "_s + *failure);
    refresh();
}

QCoro::Task<> SongWindowView::checkStillExists()
{
    QPointer<SongWindowView> self(this);
    // Only whether getSong throws matters here; the returned song is not used.
    bool gone = false;
    std::optional<QString> failure;
    try {
        if (!m_backend)
            throw RPCClientError::processNotRunning();
        auto request = m_backend->getSong(m_songId);
        co_await request;
    } catch (const RPCClientError &error) {
        // Only the backend's own answer says the song is gone; a lost connection does not.
        gone = error.isNotFound();
        if (!gone)
            failure = error.localizedDescription();
    } catch (...) {
        failure = ErrorText::describe(std::current_exception());
    }
    if (!self)
        co_return;
    // The song stays on screen; the notice sits above it in the song page.
    if (failure) {
        // Whether the song is still there is not known: said, with a way to ask again.
        m_checkFailure->showFailure(u"Could not load this song: "_s + *failure);
        co_return;
    }
    // The song still exists: an earlier check failure is hidden and the shown song is left as it
    // is.
    m_checkFailure->clearFailure();
    if (!gone)
        co_return;
    // The song view is kept and only hidden; refresh() now picks a page without a song.
    m_song.reset();
    m_isLoading = false;
    refresh();
}

void SongWindowView::showSong(const Song &song)
{
    // Clearing the load failure keeps a later no-song state from falling back to an out-of-date
    // failure page.
    m_loadFailure->clearFailure();
    m_song = song;
    m_isLoading = false;
    refresh();
}

void SongWindowView::refresh()
{
    if (m_song) {
        // Existing views are updated in place, so they are built once per window however often the
        // song changes.
        if (m_songView) {
            m_songView->setSong(*m_song);
            m_songActions->setSong(*m_song);
        } else {
            QPointer<SongWindowView> self(this);
            // The callback holds a QPointer, so a song view calling back after this window was
            // destroyed does nothing.
            auto replace = [self](const Song &song) {
                if (self)
                    self->showSong(song);
            };
            // Built inside the window, so it is drawn with the window's palette from the start.
            m_songView = new SongView(*m_song, m_backend, replace, m_songPage);
            // Only a refused save of this window's song triggers the existence check.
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
            // Created without a parent; addWidget reparents it to m_songPage, below the song view
            // and the divider.
            m_songActions = new SongActionsView(*m_song, m_backend, replace);
            m_songPage->layout()->addWidget(m_songActions);
        }
        m_stack->setCurrentWidget(m_songPage);
    } else {
        // The order sets the precedence: a running load wins, then a recorded load failure, and
        // otherwise the song counts as not found.
        m_stack->setCurrentWidget(m_isLoading           ? m_loadingPage
                                  : m_loadFailure->hasFailure() ? m_failurePage
                                                                : m_notFoundPage);
    }
    const QString current = title();
    // titleChanged is emitted only when the text actually differs from the last emitted title.
    if (current != m_title) {
        m_title = current;
        Q_EMIT titleChanged(current);
    }
}
