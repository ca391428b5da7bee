#pragma once

#include "graph/GraphCanvas.h"

#include <QObject>

// The graph web library's one object: it makes the web canvases.
class GraphWebLibrary : public QObject, public GraphCanvas::Factory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.zarvella.Lyrantis.GraphCanvas.Factory/1.0")
    Q_INTERFACES(GraphCanvas::Factory)

public:
    GraphCanvas *create(const GraphCanvas::Hooks &hooks, QWidget *parent) override;
};
