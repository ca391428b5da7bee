#include "SettingsView.h"

#include "shell/AppContext.h"
#include "shell/ScreenPlaceholder.h"

SettingsView::SettingsView(AppContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("SettingsView"));
    ScreenPlaceholder::fill(this, QStringLiteral("Settings"));
}
