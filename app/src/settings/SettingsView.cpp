#include "SettingsView.h"

#include "bridge/BackendViewModel.h"
#include "shell/ScreenPlaceholder.h"
#include "shell/update/core/UpdateChecker.h"

using namespace Qt::StringLiterals;

SettingsView::SettingsView(BackendViewModel *backend, UpdateChecker *updateChecker, QWidget *parent)
    : QWidget(parent), m_backend(backend), m_updateChecker(updateChecker)
{
    setObjectName(u"SettingsView"_s);
    ScreenPlaceholder::fill(this, u"Settings"_s);
}
