#pragma once

#include <QPointer>
#include <QWidget>

class AppContext;
class QAccessibleInterface;

// The window of one song, identified by its song id: opening an id whose window is open
// raises that window instead of making a second one. Opening or closing one starts and
// stops nothing. It carries the main windows' menu bar.
class SongWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize defaultSize{700, 600};

    // The window for songId, made and shown when none is open, else raised.
    static SongWindow *open(AppContext *context, const QString &songId);
    // The open window for songId, or nullptr.
    static SongWindow *find(AppContext *context, const QString &songId);
    static QList<SongWindow *> openWindows();
    // Closes every song window of the context.
    static void closeAll(AppContext *context);

    // The accessibility factory that exposes a song window as a window (installed with the first).
    static QAccessibleInterface *accessibleInterface(const QString &className, QObject *object);

    const QString &songId() const { return m_songId; }
    AppContext *context() const { return m_context; }

protected:
    // The last window's close quits: songs still in the queue are asked about first.
    void closeEvent(QCloseEvent *event) override;

private:
    SongWindow(AppContext *context, const QString &songId);
    // The song screen shown in the window.
    QWidget *createContent();

    QPointer<AppContext> m_context;
    QString m_songId;
};
