#include "LibraryView.h"

#include "shell/AppContext.h"
#include "shell/ScreenPlaceholder.h"

#include <QVBoxLayout>

LibraryView::LibraryView(AppContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("LibraryView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenPlaceholder(QStringLiteral("Library"), this));
}
