// Widgets made after the ones around them are reached by Tab where they show: after their
// anchor (a control, or a container standing for the place of the stops inside it), each with
// the controls inside it in their own order, and in the same place when placed again.

#include "support/TestEnvironment.h"

#include "ui/FocusChain.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QPushButton *button(const QString &name, QWidget *parent, QBoxLayout *layout, int at = -1)
{
    auto *made = new QPushButton(name, parent);
    made->setObjectName(name);
    layout->insertWidget(at, made);
    return made;
}

// A container that takes no focus itself, with a horizontal row inside.
QWidget *box(const QString &name, QWidget *parent, QBoxLayout *layout, int at = -1)
{
    auto *made = new QWidget(parent);
    made->setObjectName(name);
    made->setFocusPolicy(Qt::NoFocus);
    new QHBoxLayout(made);
    layout->insertWidget(at, made);
    return made;
}

QBoxLayout *row(QWidget *container)
{
    return static_cast<QBoxLayout *>(container->layout());
}

// The stops as Tab reaches them, once round, from the one named `from` (clicked first).
QStringList tabOrder(QWidget *window, const QString &from)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return {u"(window not active)"_s};
    auto *first = window->findChild<QWidget *>(from);
    if (!first)
        return {u"(no "_s + from + u")"_s};
    QTest::mouseClick(first, Qt::LeftButton);
    if (QApplication::focusWidget() != first)
        return {u"(no focus on "_s + from + u")"_s};
    QStringList order{from};
    for (int step = 0; step < 20; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == first)
            break;
        order.append(now->objectName());
    }
    return order;
}

} // namespace

class TestFocusChain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->setWindowTitle(u"Focus"_s);
        m_layout = new QVBoxLayout(m_window.get());
    }

    void cleanup() { m_window.reset(); }

    // Buttons made last come right after the control they follow, not at the window's end.
    void afterAControl()
    {
        button(u"first"_s, m_window.get(), m_layout);
        QWidget *anchor = button(u"anchor"_s, m_window.get(), m_layout);
        button(u"last"_s, m_window.get(), m_layout);
        QWidget *one = button(u"one"_s, m_window.get(), m_layout, 2);
        QWidget *two = button(u"two"_s, m_window.get(), m_layout, 3);

        QCOMPARE(FocusChain::placeAfter(anchor, {one, two}), two);
        QCOMPARE(tabOrder(m_window.get(), u"first"_s),
                 (QStringList{u"first"_s, u"anchor"_s, u"one"_s, u"two"_s, u"last"_s}));
    }

    // A container anchor (no focus of its own) stands for the place of the stops inside it:
    // chips made later inside it come where the container shows, the stops inside each chip
    // in their own order.
    void insideAContainer()
    {
        button(u"first"_s, m_window.get(), m_layout);
        QWidget *bar = box(u"bar"_s, m_window.get(), m_layout);
        button(u"last"_s, m_window.get(), m_layout);
        QWidget *plain = button(u"plain"_s, bar, row(bar));
        QWidget *chip = box(u"chip"_s, bar, row(bar));
        button(u"chipName"_s, chip, row(chip));
        button(u"chipRemove"_s, chip, row(chip));

        QCOMPARE(FocusChain::placeAfter(bar, {plain, chip})->objectName(), u"chipRemove"_s);
        const QStringList order{u"first"_s, u"plain"_s, u"chipName"_s, u"chipRemove"_s, u"last"_s};
        QCOMPARE(tabOrder(m_window.get(), u"first"_s), order);

        // Placed again (a refresh that keeps them): the same order.
        FocusChain::placeAfter(bar, {plain, chip});
        QCOMPARE(tabOrder(m_window.get(), u"first"_s), order);
    }

    // Reordered where they already stand: the new order, in the same place.
    void reordered()
    {
        button(u"first"_s, m_window.get(), m_layout);
        QWidget *bar = box(u"bar"_s, m_window.get(), m_layout);
        button(u"last"_s, m_window.get(), m_layout);
        QWidget *a = button(u"a"_s, bar, row(bar));
        QWidget *b = button(u"b"_s, bar, row(bar));
        QWidget *c = button(u"c"_s, bar, row(bar));

        FocusChain::placeAfter(bar, {c, a, b});
        QCOMPARE(tabOrder(m_window.get(), u"first"_s), (QStringList{u"first"_s, u"c"_s, u"a"_s, u"b"_s, u"last"_s}));
    }

    // Nothing to place: nothing moves, and the anchor is what the next placing follows.
    void nothingToPlace()
    {
        button(u"first"_s, m_window.get(), m_layout);
        QWidget *anchor = button(u"anchor"_s, m_window.get(), m_layout);
        button(u"last"_s, m_window.get(), m_layout);

        QCOMPARE(FocusChain::placeAfter(anchor, {}), anchor);
        QCOMPARE(tabOrder(m_window.get(), u"first"_s), (QStringList{u"first"_s, u"anchor"_s, u"last"_s}));
    }

private:
    std::unique_ptr<QWidget> m_window;
    QBoxLayout *m_layout = nullptr;
};

TESTKIT_GUI_MAIN(TestFocusChain)

#include "tst_focuschain.moc"
