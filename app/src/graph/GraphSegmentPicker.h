#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;

// A segmented picker of the graph screen: one checkable segment per text, exactly one chosen.
class GraphSegmentPicker : public QWidget
{
    Q_OBJECT

public:
    GraphSegmentPicker(const QString &label, const QStringList &segments, QWidget *parent = nullptr);

    int current() const;
    // Chooses a segment without emitting chosen().
    void setCurrent(int index);

Q_SIGNALS:
    // The user chose another segment.
    void chosen(int index);

private:
    QButtonGroup *m_group;
};
