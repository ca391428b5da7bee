#pragma once

#include <QPointer>
#include <QWidget>

class AppContext;

// The song library screen. Takes the backend from the context and opens a song in its
// own window with AppContext::openSongWindow; it takes no payload.
class LibraryView : public QWidget
{
    Q_OBJECT

public:
    explicit LibraryView(AppContext *context, QWidget *parent = nullptr);

private:
    QPointer<AppContext> m_context;
};
