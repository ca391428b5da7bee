#include "SettingsView.h"

#include "shell/AppContext.h"
#include "shell/ScreenPlaceholder.h"

#include <QVBoxLayout>

SettingsView::SettingsView(AppContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("SettingsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenPlaceholder(QStringLiteral("Settings"), this));
}
