#pragma once

#include "bridge/records/ForceGraphData.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;

// The recipe bar of the graph pane: one chip per recipe node with its remove button, then
// "Generate Song" and "Clear".
class GraphRecipeBar : public QWidget
{
    Q_OBJECT

public:
    explicit GraphRecipeBar(QWidget *parent = nullptr);

    void setNodes(const QList<ForceGraphNode> &nodes);

Q_SIGNALS:
    void generate();
    void clear();
    void removeNode(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_chips;
};
