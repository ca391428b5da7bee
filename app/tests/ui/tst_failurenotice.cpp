// The failure notice of the widget kit: said in view (scrolled to in every scroll area around
// it, the focus left alone), in the error colour, announced as an alert, and kept until cleared.

#include "support/FailureProbe.h"

#include "ui/FailureNotice.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A window whose scroll area holds a field at the top, a tall filler and, far below the
// visible part, a failure notice; nested puts the notice inside a second, inner scroll area.
struct Fixture
{
    QWidget window;
    QScrollArea *outer = nullptr;
    QScrollArea *inner = nullptr;
    QLineEdit *field = nullptr;
    FailureNotice *notice = nullptr;

    explicit Fixture(bool nested)
    {
        auto *layout = new QVBoxLayout(&window);
        outer = new QScrollArea(&window);
        outer->setObjectName(u"outer"_s);
        outer->setWidgetResizable(true);
        layout->addWidget(outer);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        field = new QLineEdit(content);
        column->addWidget(field);
        auto *filler = new QWidget(content);
        filler->setFixedHeight(1500);
        column->addWidget(filler);
        QWidget *host = content;
        QVBoxLayout *hostColumn = column;
        if (nested) {
            inner = new QScrollArea(content);
            inner->setObjectName(u"inner"_s);
            inner->setWidgetResizable(true);
            inner->setFixedHeight(200);
            host = new QWidget;
            hostColumn = new QVBoxLayout(host);
            auto *innerFiller = new QWidget(host);
            innerFiller->setFixedHeight(800);
            hostColumn->addWidget(innerFiller);
            column->addWidget(inner);
        }
        notice = new FailureNotice(host);
        hostColumn->addWidget(notice);
        if (nested)
            inner->setWidget(host);
        outer->setWidget(content);
        window.resize(400, 300);
    }
};

} // namespace

class TestFailureNotice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shownInViewWithoutTakingFocus_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::newRow("one scroll area") << false;
        QTest::newRow("a scroll area inside another") << true;
    }

    void shownInViewWithoutTakingFocus()
    {
        QFETCH(bool, nested);
        TestKit::FailureProbe probe;
        Fixture fixture(nested);
        fixture.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
        fixture.field->setFocus();
        QTRY_VERIFY(fixture.field->hasFocus());
        QVERIFY(!fixture.notice->isVisible());

        fixture.notice->showFailure(u"The song could not be saved."_s);
        QTRY_VERIFY2(probe.faults(fixture.notice).isEmpty(), qPrintable(probe.faults(fixture.notice).join(u"; "_s)));
        QVERIFY(fixture.outer->verticalScrollBar()->value() > 0);
        QVERIFY(fixture.field->hasFocus());
        QCOMPARE(fixture.notice->label()->text(), u"The song could not be saved."_s);
        QCOMPARE(fixture.notice->accessibleName(), u"The song could not be saved."_s);
        QCOMPARE(probe.alertCount(), 1);
        // What a screen reader gets: an alert named with the failure, appearing.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(fixture.notice);
        QCOMPARE(iface->role(), QAccessible::AlertMessage);
        QCOMPARE(iface->text(QAccessible::Name), u"The song could not be saved."_s);
        QCOMPARE(probe.alertNames(), QStringList{u"The song could not be saved."_s});
    }

    // A screen's own failure label, announced, is exposed as an alert named with its text and
    // said as appearing; a label's later text is said again when announced.
    void announcedLabelsBecomeAlerts()
    {
        TestKit::FailureProbe probe;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *label = new QLabel(u"Generation failed: the backend stopped."_s);
        layout->addWidget(label);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->role(), QAccessible::StaticText);
        probe.reset();
        FailureNotice::announce(label);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(iface->role(), QAccessible::AlertMessage);
        QCOMPARE(iface->text(QAccessible::Name), label->text());
        QCOMPARE(probe.alertNames(), QStringList{u"Generation failed: the backend stopped."_s});
        // The window's tree reaches the alert.
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
        QCOMPARE(root->indexOfChild(iface), 0);
        label->setText(u"Generation failed again."_s);
        FailureNotice::announce(label);
        QCOMPARE(probe.alertNames().last(), u"Generation failed again."_s);
        // A hidden label is not said.
        label->hide();
        FailureNotice::announce(label);
        QCOMPARE(probe.alertCount(), 2);
    }

    // A failure stays until its owner clears it; a new failure replaces the text and is
    // announced again; a cleared notice is hidden and said again when it fails again.
    void staysUntilClearedAndAnnouncesEachFailure()
    {
        TestKit::FailureProbe probe;
        Fixture fixture(false);
        fixture.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        fixture.notice->showFailure(u"First"_s);
        QTest::qWait(50);
        QVERIFY(fixture.notice->isVisible());
        fixture.notice->showFailure(u"Second"_s);
        QCOMPARE(fixture.notice->text(), u"Second"_s);
        QCOMPARE(probe.alertCount(), 2);
        // The same failure reported again by a state update is not said twice.
        fixture.notice->setFailure(u"Second"_s);
        QCOMPARE(probe.alertCount(), 2);
        fixture.notice->setFailure(std::nullopt);
        QVERIFY(!fixture.notice->isVisible());
        QVERIFY(!fixture.notice->hasFailure());
        fixture.notice->setFailure(u"Second"_s);
        QVERIFY(fixture.notice->isVisible());
        QCOMPARE(probe.alertCount(), 3);
        // An empty text is no failure.
        fixture.notice->showFailure(QString());
        QVERIFY(!fixture.notice->isVisible());
    }

    // The action beside the failure is a real button, reached by keyboard, named as shown.
    void actionRunsFromTheButton()
    {
        Fixture fixture(false);
        int runs = 0;
        QVERIFY(!fixture.notice->actionButton());
        fixture.notice->setAction(u"Retry"_s, [&runs] { ++runs; });
        fixture.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        fixture.notice->showFailure(u"Loading failed."_s);
        QPushButton *retry = fixture.notice->actionButton();
        QVERIFY(retry);
        QCOMPARE(retry->text(), u"Retry"_s);
        QCOMPARE(retry->accessibleName(), u"Retry"_s);
        QVERIFY(retry->focusPolicy() & Qt::TabFocus);
        QTRY_VERIFY(retry->isVisible());
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(runs, 1);
        fixture.notice->setAction(QString(), {});
        QVERIFY(!fixture.notice->actionButton());
    }

    // A label of a screen's own is brought into view by reveal() alone; a hidden one is left.
    void revealScrollsToALabelOfItsOwn()
    {
        Fixture fixture(false);
        auto *label = new QLabel(u"Failed"_s);
        fixture.outer->widget()->layout()->addWidget(label);
        label->hide();
        fixture.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
        FailureNotice::reveal(label);
        QTest::qWait(20);
        QCOMPARE(fixture.outer->verticalScrollBar()->value(), 0);
        label->show();
        FailureNotice::reveal(label);
        QTRY_VERIFY(fixture.outer->verticalScrollBar()->value() > 0);
        const QRect shown(label->mapTo(fixture.outer->viewport(), QPoint(0, 0)), label->size());
        QVERIFY(fixture.outer->viewport()->rect().contains(shown));
    }
};

QTEST_MAIN(TestFailureNotice)
#include "tst_failurenotice.moc"
