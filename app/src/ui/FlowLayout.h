#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>

// Lines its items up left to right at their ideal sizes (size hints) and wraps them into
// further rows; `spacing` is used between neighbours and between rows. An item wider than
// the width goes to the start of a row and sticks out; an item that ends exactly at the
// width stays in its row.
class FlowLayout : public QLayout
{
    Q_OBJECT

public:
    struct Arrangement
    {
        QSizeF size;
        QList<QPointF> positions;
    };

    explicit FlowLayout(QWidget *parent = nullptr, qreal spacing = 8);
    ~FlowLayout() override;

    qreal flowSpacing() const { return m_spacing; }
    void setFlowSpacing(qreal spacing);
    // QLayout's spacing, kept in step with flowSpacing.
    void setSpacing(int spacing) override;
    int spacing() const override;

    // The rows for items of the given ideal sizes within availableWidth (infinity for an
    // open width): the size is (availableWidth, bottom of the last row), positions are the
    // top-left corners in item order.
    static Arrangement arrange(const QList<QSizeF> &sizes, qreal availableWidth, qreal spacing);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSizeF> itemSizes() const;

    QList<QLayoutItem *> m_items;
    qreal m_spacing;
};
