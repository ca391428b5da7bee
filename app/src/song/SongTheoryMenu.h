#pragma once

// The song screen's Theory menu: a tool button labelled "Theory" that opens the menu of the
// song operations, run by a SongTheoryRunner.
//
//     SongTheoryMenu(SongTheoryRunner *runner, QWidget *parent = nullptr);
//     void setSong(const Song &song);   // rebuilds the items for the shown song
//
// While the runner works the button is disabled and shows a small spinner instead of its
// label. A song without id gets no items and a disabled button; the host shows the button
// only in view mode.

#include "bridge/records/Song.h"
#include "song/core/TheoryMenuItems.h"

#include <QPointer>
#include <QToolButton>

class ProgressSpinner;
class QMenu;
class SongTheoryRunner;

class SongTheoryMenu : public QToolButton
{
    Q_OBJECT

public:
    explicit SongTheoryMenu(SongTheoryRunner *runner, QWidget *parent = nullptr);

    void setSong(const Song &song);
    QMenu *theoryMenu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void rebuildItems();
    void updateBusy();
    void trigger(TheoryMenuItems::Action action);

    QPointer<SongTheoryRunner> m_runner;
    Song m_song;
    QList<TheoryMenuItems::Item> m_items;
    bool m_built = false;
    QMenu *m_menu;
    ProgressSpinner *m_spinner;
};
