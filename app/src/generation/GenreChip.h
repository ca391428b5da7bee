#pragma once

#include <QAbstractButton>

// A genre filter chip of the queue screen: a capsule button, checked while its genre is the
// filter (the accent colour with white text), else the secondary colour at 15 % with primary
// text. Checking it (click, Space, or a screen reader's toggle) is choosing it.
class GenreChip : public QAbstractButton
{
    Q_OBJECT

public:
    // `label` is shown as written.
    explicit GenreChip(const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The fill of a checked chip: the accent, darkened until white text on it reads at 4.5:1.
    static QColor checkedFill(const QColor &accent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};
