#include "LibraryView.h"

#include "shell/AppContext.h"
#include "shell/ScreenPlaceholder.h"

LibraryView::LibraryView(AppContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("LibraryView"));
    ScreenPlaceholder::fill(this, QStringLiteral("Library"));
}
