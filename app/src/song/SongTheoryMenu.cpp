/*
 * A tool button whose menu holds the song operations. setSong stores the song and rebuilds the
 * actions from TheoryMenuItems::forSong. Each action's triggered signal goes through trigger to
 * the matching SongTheoryRunner call with the song's id. The runner's isGeneratingTheoryChanged
 * signal drives updateBusy, which swaps the label and icon for the spinner. The runner is held by
 * a QPointer, so once it is destroyed, trigger does nothing.
 */
#include "SongTheoryMenu.h"


#include "SongTheoryRunner.h"
#include "ui/BusyFocus.h"
#include "ui/Icons.h"
#include "ui/ProgressSpinner.h"
#include "ui/MenuButtonAccessible.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

// Gives each action its own object name. A divider gets an empty name, as does any value outside
// the switch.
QString objectNameOf(TheoryMenuItems::Action action)
{
    using Action = TheoryMenuItems::Action;
    switch (action) {
    case Action::divider:
        return QString();
    case Action::generateChords:
        return u"theoryGenerateChords"_s;
    case Action::generateTabs:
        return u"theoryGenerateTabs"_s;
    case Action::generateEcosystem:
        return u"theoryGenerateEcosystem"_s;
    case Action::exportMIDI:
        return u"theoryExportMIDI"_s;
    case Action::exportMusicXML:
        return u"theoryExportMusicXML"_s;
    case Action::enrichAll:
        return u"theoryEnrichAll"_s;
    case Action::generateAudio:
        return u"theoryGenerateAudio"_s;
    case Action::alignLyrics:
        return u"theoryAlignLyrics"_s;
    case Action::reAnalyzeAudio:
        return u"theoryReAnalyzeAudio"_s;
    case Action::postProductionEcosystem:
        return u"theoryPostProductionEcosystem"_s;
    }
    return QString();
}

} // namespace

SongTheoryMenu::SongTheoryMenu(SongTheoryRunner *runner, QWidget *parent)
    : QToolButton(parent), m_runner(runner), m_menu(new QMenu(this))
{
    setObjectName(u"theoryMenuButton"_s);
    setAccessibleName(u"Theory"_s);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    m_menu->setObjectName(u"theoryMenu"_s);
    setMenu(m_menu);
    MenuButtonAccessible::expose(this);

    // A zero-margin layout centres the spinner on the button's face. updateBusy shows it only
    // while busy.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, this);
    m_spinner->setObjectName(u"theorySpinner"_s);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);

    // Without a runner no signal is connected, and updateBusy leaves the button disabled.
    if (m_runner)
        connect(m_runner, &SongTheoryRunner::isGeneratingTheoryChanged, this, &SongTheoryMenu::updateBusy);
    rebuildItems();
    updateBusy();
}

void SongTheoryMenu::setSong(const Song &song)
{
    m_song = song;
    rebuildItems();
    updateBusy();
}

void SongTheoryMenu::rebuildItems()
{
    // A song without an id yields an empty list, so the menu has no actions.
    const QList<TheoryMenuItems::Item> items =
        m_song.id ? TheoryMenuItems::forSong(m_song) : QList<TheoryMenuItems::Item>();
    // Unchanged items leave the current actions in place. m_built forces the first build even when
    // the list is empty.
    if (m_built && items == m_items)
        return;
    m_built = true;
    m_items = items;
    // The old items go later: this may run from inside one of them (a song handed back
    // while its click is still being delivered).
    const QList<QAction *> old = m_menu->actions();
    for (QAction *action : old) {
        m_menu->removeAction(action);
        // Only actions the menu itself owns are deleted. The actions and separators added below
        // are created with the menu as their parent.
        if (action->parent() == m_menu)
            action->deleteLater();
    }
    for (const TheoryMenuItems::Item &item : std::as_const(m_items)) {
        if (item.action == TheoryMenuItems::Action::divider) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(Icons::icon(item.symbol), item.text);
        action->setObjectName(objectNameOf(item.action));
        action->setEnabled(item.enabled);
        const TheoryMenuItems::Action which = item.action;
        // The action value is captured by copy, so each menu entry keeps its own operation after
        // m_items changes.
        connect(action, &QAction::triggered, this, [this, which] { trigger(which); });
    }
}

void SongTheoryMenu::updateBusy()
{
    const bool busy = m_runner && m_runner->isGeneratingTheory();
    if (busy) {
        setText(QString());
        setIcon(QIcon());
    } else {
        setText(u"Theory"_s);
        setIcon(Icons::icon(u"music.note.tv"_s));
    }
    m_spinner->setVisible(busy);
    // Busy, it keeps the focus it holds rather than passing it to the next command.
    BusyFocus::setBusy(this, busy);
    // The enabled state is set only when idle. The button is enabled only with a song id and a
    // live runner.
    if (!busy)
        setEnabled(m_song.id.has_value() && m_runner);
    // The size hint differs between the label and the spinner, so layouts must query it again.
    updateGeometry();
}

QSize SongTheoryMenu::sizeHint() const
{
    // With empty text and no icon while busy, this keeps room for the spinner plus 8 by 4 of
    // padding.
    return QToolButton::sizeHint().expandedTo(m_spinner->sizeHint() + QSize(8, 4));
}

QSize SongTheoryMenu::minimumSizeHint() const
{
    return QToolButton::minimumSizeHint().expandedTo(m_spinner->sizeHint() + QSize(8, 4));
}

void SongTheoryMenu::trigger(TheoryMenuItems::Action action)
{
    // Does nothing without a runner or a song id, for example when a click arrives after the
    // runner is gone.
    if (!m_runner || !m_song.id)
        return;
    const QString id = *m_song.id;
    using Action = TheoryMenuItems::Action;
    switch (action) {
    case Action::divider:
        break;
    case Action::generateChords:
        m_runner->generateChords(id);
        break;
    case Action::generateTabs:
        m_runner->generateTabs(id);
        break;
    case Action::generateEcosystem:
        m_runner->generateEcosystem(id);
        break;
    case Action::exportMIDI:
        m_runner->exportMIDI(id);
        break;
    case Action::exportMusicXML:
        m_runner->exportMusicXML(id);
        break;
    case Action::enrichAll:
        m_runner->enrichAll(id);
        break;
    case Action::generateAudio:
        m_runner->generateAudioForSong(id);
        break;
    case Action::alignLyrics:
        m_runner->alignLyricsForSong(id);
        break;
    case Action::reAnalyzeAudio:
        m_runner->reAnalyzeAudio(id);
        break;
    case Action::postProductionEcosystem:
        m_runner->postProductionEcosystem(id);
        break;
    }
}
