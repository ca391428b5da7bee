#pragma once

#include <QPointer>
#include <QWidget>

class AppContext;

// The articles-and-feeds screen. Takes the backend from the context; it takes no payload.
class SourcesView : public QWidget
{
    Q_OBJECT

public:
    explicit SourcesView(AppContext *context, QWidget *parent = nullptr);

private:
    QPointer<AppContext> m_context;
};
