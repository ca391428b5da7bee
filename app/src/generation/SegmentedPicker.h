#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;

// A titled row of mutually exclusive segments; one is always chosen. A segment is chosen
// by a click, by Space with the focus on it, or by its accessibility action (toggle).
class SegmentedPicker : public QWidget
{
    Q_OBJECT

public:
    SegmentedPicker(const QString &title, const QStringList &segments, QWidget *parent = nullptr);

    int currentIndex() const;
    // Shows a segment as chosen; emits nothing.
    void setCurrentIndex(int index);
    // Names the segments for screen readers in place of their texts.
    void setSegmentAccessibleNames(const QStringList &names);

Q_SIGNALS:
    // The user chose a segment.
    void chosen(int index);

private:
    QButtonGroup *m_group;
    bool m_showing = false;
};
