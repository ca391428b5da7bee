#pragma once

#include <QPointer>
#include <QWidget>

class BackendViewModel;
class UpdateChecker;

// The settings screen. Takes the backend and the update checker; it takes no payload.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    SettingsView(BackendViewModel *backend, UpdateChecker *updateChecker, QWidget *parent = nullptr);

private:
    QPointer<BackendViewModel> m_backend;
    QPointer<UpdateChecker> m_updateChecker;
};
