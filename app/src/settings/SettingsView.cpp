#include "SettingsView.h"

#include "shell/AppContext.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

SettingsView::SettingsView(AppContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(u"SettingsView"_s);
    ScreenPlaceholder::fill(this, u"Settings"_s);
}
