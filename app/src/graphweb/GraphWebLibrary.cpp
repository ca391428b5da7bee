/*
 * Makes a new GraphWebCanvas on each call, with the given hooks and parent widget.
 */
#include "GraphWebLibrary.h"

#include "GraphWebCanvas.h"

GraphCanvas *GraphWebLibrary::create(const GraphCanvas::Hooks &hooks, QWidget *parent)
{
    return new GraphWebCanvas(hooks, parent);
}
