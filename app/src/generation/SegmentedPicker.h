#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;

// A titled row of mutually exclusive segments; one is always chosen.
class SegmentedPicker : public QWidget
{
    Q_OBJECT

public:
    SegmentedPicker(const QString &title, const QStringList &segments, QWidget *parent = nullptr);

    int currentIndex() const;
    // Shows a segment as chosen; emits nothing.
    void setCurrentIndex(int index);

Q_SIGNALS:
    // The user chose a segment.
    void chosen(int index);

private:
    QButtonGroup *m_group;
};
