#pragma once

#include <QAbstractButton>
#include <QColor>

// One chip of the library's tag bar: the tag in a capsule, filled in its colour when the
// filter is active and in a faint secondary tint when not. The user's tap (a click, the
// keyboard, or the accessibility toggle action) emits tapped() and leaves the chip as it
// was: the owner decides the selection through setSelected().
class TagFilterChip : public QAbstractButton
{
    Q_OBJECT

public:
    // `color` is the chip's colour when selected; none means the secondary colour.
    TagFilterChip(const QString &tag, const QColor &color, QWidget *parent = nullptr);

    const QString &tag() const { return m_tag; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);

    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QColor tint() const;

    QString m_tag;
    QColor m_color;
};
