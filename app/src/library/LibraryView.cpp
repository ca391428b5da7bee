#include "LibraryView.h"

#include "bridge/BackendViewModel.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

LibraryView::LibraryView(BackendViewModel *backend, OpenSongWindow openSongWindow, QWidget *parent)
    : QWidget(parent), m_backend(backend), m_openSongWindow(std::move(openSongWindow))
{
    setObjectName(u"LibraryView"_s);
    ScreenPlaceholder::fill(this, u"Library"_s);
}
