#pragma once

#include <QAbstractButton>

// A genre filter chip of the queue screen: a capsule button, checked while its genre is the
// filter (the accent colour, dark enough for its white text), else the secondary colour at
// 15 % with primary text. Checking it (click, arrows, or a screen reader's toggle) chooses it.
class GenreChip : public QAbstractButton
{
    Q_OBJECT

public:
    // `label` is shown as written.
    explicit GenreChip(const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};
