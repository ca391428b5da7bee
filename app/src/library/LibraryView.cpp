#include "LibraryView.h"

#include "shell/AppContext.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

LibraryView::LibraryView(AppContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(u"LibraryView"_s);
    ScreenPlaceholder::fill(this, u"Library"_s);
}
