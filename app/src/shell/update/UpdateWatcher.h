#pragma once

#include <QObject>
#include <QPointer>

class AboutView;
class AppContext;
class QWidget;
class UpdateNotificationView;

// Per main window: turns an offered update into the shared "show update sheet" flag and
// shows the update sheet and the About box over its window while the shared flags are
// on. Closing a sheet turns its flag off, which closes it in every other window too.
class UpdateWatcher : public QObject
{
    Q_OBJECT

public:
    UpdateWatcher(QWidget *window, AppContext *context);

    // The sheets shown over this window, or nullptr.
    UpdateNotificationView *updateSheet() const;
    AboutView *aboutBox() const;

private:
    void syncUpdateSheet();
    void syncAboutBox();

    QPointer<QWidget> m_window;
    QPointer<AppContext> m_context;
    QPointer<UpdateNotificationView> m_updateSheet;
    QPointer<AboutView> m_aboutBox;
};
