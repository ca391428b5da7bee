#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class BackendViewModel;

// The song library screen. Takes the backend and the action that opens a song in its own
// window; it takes no payload.
class LibraryView : public QWidget
{
    Q_OBJECT

public:
    using OpenSongWindow = std::function<void(const QString &songId)>;

    LibraryView(BackendViewModel *backend, OpenSongWindow openSongWindow, QWidget *parent = nullptr);

private:
    QPointer<BackendViewModel> m_backend;
    OpenSongWindow m_openSongWindow;
};
