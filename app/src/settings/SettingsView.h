#pragma once

#include <QPointer>
#include <QWidget>

class AppContext;

// The settings screen. Takes the backend and the update checker from the context; it
// takes no payload.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsView(AppContext *context, QWidget *parent = nullptr);

private:
    QPointer<AppContext> m_context;
};
