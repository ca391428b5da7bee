/*
 * Checks the flow layout in two layers. First, the static arrange function, given child sizes, a
 * proposed width and a spacing, must return the expected positions and total size. Then a
 * FlowLayout on a real container must place widgets, answer height for width and skip hidden
 * children. Children run left to right and wrap to a new row when the next one, with the spacing
 * before it, would pass the width. The gap between rows is the same spacing.
 */
#include "ui/FlowLayout.h"

#include <QTest>
#include <QWidget>
#include <limits>

namespace {

// A child with a fixed ideal size.
class Chip : public QWidget
{
public:
    Chip(QSize size, QWidget *parent) : QWidget(parent), m_size(size) { }
    QSize sizeHint() const override { return m_size; }
    // The minimum equals the hint, so the layout sees each chip at exactly its given size.
    QSize minimumSizeHint() const override { return m_size; }

private:
    QSize m_size;
};

using Sizes = QList<QSizeF>;
using Points = QList<QPointF>;
// An infinite width never forces a wrap, as the last row of the table shows.
constexpr qreal open = std::numeric_limits<qreal>::infinity();

} // namespace

class TestFlowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arrange_data()
    {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("spacing");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<Points>("positions");

        // With nothing to place the height is 0, but the width reported is still the proposed one.
        QTest::newRow("no children") << Sizes{} << 100.0 << 8.0 << QSizeF(100, 0) << Points{};
        QTest::newRow("ends exactly at the width")
            << Sizes{{40, 10}, {50, 10}} << 100.0 << 10.0 << QSizeF(100, 10) << Points{{0, 0}, {50, 0}};
        QTest::newRow("one point over wraps")
            << Sizes{{40, 10}, {51, 10}} << 100.0 << 10.0 << QSizeF(100, 30) << Points{{0, 0}, {0, 20}};
        // 45 + 10 + 45 = 100 passes 95, so the second child goes to y = 10 + 10 = 20 and the
        // height is 30.
        QTest::newRow("spacing after a row counts")
            << Sizes{{45, 10}, {45, 10}} << 95.0 << 10.0 << QSizeF(95, 30) << Points{{0, 0}, {0, 20}};
        // 30 + 5 + 200 passes 100, so the wide child opens row two at y = 15 and stays there,
        // being first in its row. Then 200 + 5 + 30 wraps again, to y = 15 + 12 + 5 = 32, giving a
        // height of 42.
        QTest::newRow("wide child wraps and sticks out, the next wraps again")
            << Sizes{{30, 10}, {200, 12}, {30, 10}} << 100.0 << 5.0 << QSizeF(100, 42)
            << Points{{0, 0}, {0, 15}, {0, 32}};
        QTest::newRow("wide first child stays in the first row")
            << Sizes{{200, 10}, {10, 10}} << 100.0 << 4.0 << QSizeF(100, 24) << Points{{0, 0}, {0, 14}};
        // The first row is 20 high, set by the second child. 22 + 2 + 90 passes 100, so the third
        // child goes to y = 20 + 2 = 22, and the height is 22 + 7 = 29.
        QTest::newRow("row height is the tallest of the row")
            << Sizes{{10, 5}, {10, 20}, {90, 7}} << 100.0 << 2.0 << QSizeF(100, 29) << Points{{0, 0}, {12, 0}, {0, 22}};
        QTest::newRow("reported width is the proposed width")
            << Sizes{{10, 10}} << 500.0 << 8.0 << QSizeF(500, 10) << Points{{0, 0}};
        // x runs 0, then 300 + 8 = 308, then 308 + 400 + 8 = 716.
        QTest::newRow("open width keeps one row") << Sizes{{300, 10}, {400, 10}, {500, 10}} << open << 8.0
                                                  << QSizeF(open, 10) << Points{{0, 0}, {308, 0}, {716, 0}};
    }

    void arrange()
    {
        QFETCH(Sizes, sizes);
        QFETCH(qreal, width);
        QFETCH(qreal, spacing);
        QFETCH(QSizeF, size);
        QFETCH(Points, positions);
        const FlowLayout::Arrangement result = FlowLayout::arrange(sizes, width, spacing);
        // An infinite expected width is checked only for being infinite, not compared by value.
        if (qIsInf(size.width()))
            QVERIFY(qIsInf(result.size.width()));
        else
            QCOMPARE(result.size.width(), size.width());
        QCOMPARE(result.size.height(), size.height());
        QCOMPARE(result.positions, positions);
    }

    void layoutPlacesWidgetsAndAnswersHeightForWidth()
    {
        QWidget container;
        auto *layout = new FlowLayout(&container, 10);
        layout->setContentsMargins(5, 5, 5, 5);
        QList<Chip *> chips;
        for (int i = 0; i < 3; ++i) {
            auto *chip = new Chip(QSize(40, 20), &container);
            layout->addWidget(chip);
            chips.append(chip);
        }
        QVERIFY(layout->hasHeightForWidth());
        QVERIFY(container.hasHeightForWidth());
        // 100 inside the margins: two chips fit (40 + 10 + 40), the third wraps.
        QCOMPARE(layout->heightForWidth(110), 5 + 20 + 10 + 20 + 5);
        // Wide enough for all three.
        QCOMPARE(layout->heightForWidth(150), 5 + 20 + 5);
        // The hint is all three chips in one row: 40 + 10 + 40 + 10 + 40 = 140 inside the margins.
        QCOMPARE(layout->sizeHint(), QSize(5 + 140 + 5, 5 + 20 + 5));
        // The minimum width is the widest single child, here 40, plus the margins.
        QCOMPARE(layout->minimumSize(), QSize(5 + 40 + 5, 5 + 20 + 5));

        container.resize(110, layout->heightForWidth(110));
        layout->activate();
        // The chips are placed into the container's 110-wide rect, so their positions follow the
        // two-row arrangement.
        layout->setGeometry(container.rect());
        QCOMPARE(chips[0]->geometry(), QRect(5, 5, 40, 20));
        QCOMPARE(chips[1]->geometry(), QRect(55, 5, 40, 20));
        QCOMPARE(chips[2]->geometry(), QRect(5, 35, 40, 20));

        // Hidden children take no place.
        chips[1]->hide();
        layout->setGeometry(container.rect());
        // With the middle chip hidden, the third takes its place at 5 + 40 + 10 = 55, and one row
        // gives 5 + 20 + 5 = 30.
        QCOMPARE(chips[2]->geometry(), QRect(55, 5, 40, 20));
        QCOMPARE(layout->heightForWidth(110), 30);
    }

    void spacingIsShared()
    {
        FlowLayout layout(nullptr, 6);
        QCOMPARE(layout.spacing(), 6);
        layout.setSpacing(12);
        // The value set through QLayout's spacing is the one the flow arrangement uses, as a
        // qreal.
        QCOMPARE(layout.flowSpacing(), 12.0);
    }
};

QTEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
