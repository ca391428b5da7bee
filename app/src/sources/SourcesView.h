#pragma once

#include <QPointer>
#include <QWidget>

class BackendViewModel;

// The articles-and-feeds screen. Takes the backend; it takes no payload.
class SourcesView : public QWidget
{
    Q_OBJECT

public:
    explicit SourcesView(BackendViewModel *backend, QWidget *parent = nullptr);

private:
    QPointer<BackendViewModel> m_backend;
};
