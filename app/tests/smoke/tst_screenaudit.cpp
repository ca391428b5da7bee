// The smoke test's screen checks find each fault they stand for, and only it: one small screen
// holds one widget with each fault beside widgets without it.

#include "smoke/ScreenAudit.h"

#include "ui/ButtonStyles.h"
#include "ui/Mnemonic.h"

#include <QAccessibleObject>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A frame that lists itself to a screen reader without ever showing, as an offscreen one does.
class StrayFrame : public QWindow
{
    Q_OBJECT

public:
    StrayFrame()
    {
        setTitle(u"Offscreen"_s);
        QAccessible::installFactory(&StrayFrame::accessible);
    }
    ~StrayFrame() override { QAccessible::removeFactory(&StrayFrame::accessible); }

    QAccessibleInterface *accessibleRoot() const override
    {
        return QAccessible::queryAccessibleInterface(const_cast<StrayFrame *>(this));
    }

private:
    class Root : public QAccessibleObject
    {
    public:
        using QAccessibleObject::QAccessibleObject;
        QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
        int childCount() const override { return 0; }
        QAccessibleInterface *child(int) const override { return nullptr; }
        int indexOfChild(const QAccessibleInterface *) const override { return -1; }
        QString text(QAccessible::Text) const override { return u"Offscreen"_s; }
        QAccessible::Role role() const override { return QAccessible::Window; }
        QAccessible::State state() const override { return {}; }
    };

    static QAccessibleInterface *accessible(const QString &className, QObject *object)
    {
        return className == u"StrayFrame"_s ? new Root(object) : nullptr;
    }
};

QStringList widgetsOf(const QList<ScreenAudit::Finding> &findings, const QString &check)
{
    QStringList widgets;
    for (const ScreenAudit::Finding &finding : findings) {
        if (finding.check == check)
            widgets.append(finding.widget);
    }
    return widgets;
}

} // namespace

class TestScreenAudit : public QObject
{
    Q_OBJECT

private:
    QWidget m_window;
    QWidget *m_screen = nullptr;

    template <typename T>
    T *add(T *widget, const QString &objectName)
    {
        widget->setObjectName(objectName);
        m_screen->layout()->addWidget(widget);
        return widget;
    }

private Q_SLOTS:
    void initTestCase()
    {
        auto *outer = new QVBoxLayout(&m_window);
        m_screen = new QWidget(&m_window);
        outer->addWidget(m_screen);
        auto *layout = new QVBoxLayout(m_screen);
        // With no size constraint, the layout does not set the screen's minimum size from its
        // widgets, so the screen takes whatever room the outer layout gives it.
        layout->setSizeConstraint(QLayout::SetNoConstraint);

        // The single '&' marks a mnemonic on the space that follows it. This is the one button the
        // mnemonic check should find, and its detail should name Alt+Space.
        add(new QPushButton(u"Analyze & Build Graph"_s), u"marked"_s);
        // The same kind of text, passed through Mnemonic::escaped, stands beside it and should
        // draw no mnemonic finding.
        add(new QPushButton(Mnemonic::escaped(u"R&B & Soul"_s)), u"escaped"_s);

        auto *narrow = add(new QLabel(u"A text far wider than the room it is given"_s), u"narrow"_s);
        // 60 pixels cannot hold this sentence on one line, so the label shows only part of it. It
        // is expected as a cut text.
        narrow->setFixedWidth(60);
        auto *wrapped = add(new QLabel(u"Surprise Me picks a random creative strategy and writes a song "
                                       "from it. The result is compelling."_s),
                            u"wrapped"_s);
        wrapped->setWordWrap(true);
        // Word wrap is on, but the label is only one line tall, so every line after the first is
        // lost. That is the second expected cut text.
        wrapped->setFixedSize(200, wrapped->fontMetrics().lineSpacing());
        auto *elided = add(new QLabel(u"Cancell…"_s), u"elided"_s);
        // The label shows a shortened word ending in an ellipsis, and the tooltip holds the whole
        // word. The 300 pixels would hold the whole word, so it counts as cut.
        elided->setToolTip(u"Cancelled"_s);
        elided->setFixedWidth(300);
        auto *whole = add(new QLabel(u"Folk"_s), u"whole"_s);
        // Fixed to exactly its size hint, this label has just the room its text needs. It is the
        // control case and must not be found.
        whole->setFixedWidth(whole->sizeHint().width());

        auto *mouseOnly = add(new QPushButton(u"Remove"_s), u"mouseOnly"_s);
        // A button with NoFocus can never be reached with Tab. It is the only expected "not
        // reached with Tab" finding.
        mouseOnly->setFocusPolicy(Qt::NoFocus);
        add(new QLineEdit, u"unnamed"_s);
        add(new QLineEdit, u"named"_s)->setAccessibleName(u"Genre"_s);
        auto *list = add(new QListWidget, u"list"_s);
        // The second item has an empty text. Rows are counted from 0, so the finding reads
        // "(list), row 1".
        list->addItems({u"First"_s, QString()});
        list->setAccessibleName(u"Jobs"_s);

        // Tab out of reading order: below, then back up; right, then back left on its row.
        auto *upper = add(new QPushButton(u"Upper"_s), u"upper"_s);
        auto *lower = add(new QPushButton(u"Lower"_s), u"lower"_s);
        // This puts upper right after lower, so Tab goes down to lower and then back up. Upper is
        // reported as out of reading order.
        QWidget::setTabOrder(lower, upper);
        auto *row = new QWidget;
        auto *across = new QHBoxLayout(row);
        auto *west = new QPushButton(u"West"_s, row);
        west->setObjectName(u"west"_s);
        auto *east = new QPushButton(u"East"_s, row);
        across->addWidget(west);
        across->addWidget(east);
        add(row, u"row"_s);
        // On the row, west now follows east, so Tab goes right and then back left. West is
        // reported; east needs no object name.
        QWidget::setTabOrder(east, west);
        // Two panes side by side, the left one finished first: rightly back up to the right pane's top.
        auto *panes = new QWidget;
        auto *columns = new QHBoxLayout(panes);
        auto *left = new QVBoxLayout;
        left->addWidget(new QPushButton(u"Left top"_s, panes));
        left->addWidget(new QPushButton(u"Left bottom"_s, panes));
        columns->addLayout(left);
        // AlignTop keeps "Right top" at the top of its column. Going from "Left bottom" up to it
        // starts a new column, which the check must accept.
        columns->addWidget(new QPushButton(u"Right top"_s, panes), 0, Qt::AlignTop);
        add(panes, u"panes"_s);

        // Focus stops that are no control: a scroll area with a name and one without.
        auto *unnamedScroll = add(new QScrollArea, u"unnamedScroll"_s);
        // Both scroll areas take keyboard focus without being controls. Only the one with no
        // accessible name should be found.
        unnamedScroll->setFixedHeight(24);
        auto *namedScroll = add(new QScrollArea, u"namedScroll"_s);
        namedScroll->setFixedHeight(24);
        namedScroll->setAccessibleName(u"Songs"_s);

        auto *pale = add(new QPushButton(u"Add 5 Selected"_s), u"pale"_s);
        QPalette palette = pale->palette();
        // A light blue button with white text is the one expected low-contrast finding.
        palette.setColor(QPalette::Button, QColor(0x6F, 0xBA, 0xE9));
        palette.setColor(QPalette::ButtonText, Qt::white);
        pale->setPalette(palette);
        // The prominent style is expected to read at 4.5:1 or better. The contrast test checks
        // this with drawnTextContrast.
        ButtonStyles::makeProminent(add(new QPushButton(u"Save Settings"_s), u"prominent"_s));

        // The window is a bare QWidget. The windows test therefore expects "window role: QWidget
        // (auditWindow)" among its findings.
        m_window.setObjectName(u"auditWindow"_s);
        m_window.setWindowTitle(u"Audit"_s);
        m_window.resize(500, 1000);
        m_window.show();
        // Every later test reads geometry, focus and painting from this window, so it must be
        // exposed before they run.
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void coveredControlsAndTexts()
    {
        // The unique_ptr deletes the overlay when the test ends, so later checks on the shared
        // screen never meet it.
        const std::unique_ptr<QWidget> overlay = std::make_unique<QWidget>(&m_window);
        auto *target = m_screen->findChild<QWidget *>(u"pale"_s);
        // The point (4, 2) inside pale, mapped into window coordinates, places the 30×10 overlay
        // over that button alone. Exactly one covered finding is expected.
        overlay->setGeometry(QRect(target->mapTo(&m_window, QPoint(4, 2)), QSize(30, 10)));
        overlay->show();
        overlay->raise();
        const QStringList covered = widgetsOf(ScreenAudit::covered(overlay.get(), m_screen), u"covered by the overlay"_s);
        QCOMPARE(covered.size(), 1);
        QVERIFY2(covered.first().contains(u"(pale)"_s), qPrintable(covered.join(u'\n')));
        // Moved clear of everything, it covers nothing.
        overlay->move(m_window.width() - 31, m_window.height() - 11);
        QVERIFY(ScreenAudit::covered(overlay.get(), m_screen).isEmpty());
    }

    void mnemonics()
    {
        const QStringList marked = widgetsOf(ScreenAudit::mnemonics(m_screen), u"mnemonic"_s);
        QCOMPARE(marked.size(), 1);
        QVERIFY2(marked.first().contains(u"(marked)"_s), qPrintable(marked.join(u'\n')));
        QVERIFY(ScreenAudit::mnemonics(m_screen).first().detail.contains(u"Alt+Space"_s));
    }

    void cutTexts()
    {
        const QStringList cut = widgetsOf(ScreenAudit::cutTexts(m_screen), u"cut text"_s);
        QStringList names;
        for (const QString &widget : cut)
            names.append(widget.section(u'(', -1).chopped(1));
        names.sort();
        QCOMPARE(names, (QStringList{u"elided"_s, u"narrow"_s, u"wrapped"_s}));
    }

    void keyboardAndNames()
    {
        const QList<ScreenAudit::Finding> findings =
            ScreenAudit::keyboard(&m_window, m_screen, m_screen->findChild<QWidget *>(u"marked"_s));
        const QStringList unreached = widgetsOf(findings, u"not reached with Tab"_s);
        QCOMPARE(unreached.size(), 1);
        QVERIFY2(unreached.first().contains(u"(mouseOnly)"_s), qPrintable(unreached.join(u'\n')));
        const QStringList unnamed = widgetsOf(findings, u"no accessible name"_s);
        QCOMPARE(unnamed.size(), 2);
        QVERIFY2(unnamed.at(0).contains(u"(unnamed)"_s), qPrintable(unnamed.join(u'\n')));
        // The order matters: the unnamed line edit comes before the list's empty row.
        QVERIFY2(unnamed.at(1).contains(u"(list), row 1"_s), qPrintable(unnamed.join(u'\n')));
        QVERIFY(widgetsOf(findings, u"keyboard trap"_s).isEmpty());
    }

    void readingOrder()
    {
        const QList<ScreenAudit::Finding> findings =
            ScreenAudit::keyboard(&m_window, m_screen, m_screen->findChild<QWidget *>(u"marked"_s));
        const QStringList back = widgetsOf(findings, u"out of reading order"_s);
        QCOMPARE(back.size(), 2);
        QVERIFY2(back.at(0).contains(u"(upper)"_s), qPrintable(back.join(u'\n')));
        QVERIFY2(back.at(1).contains(u"(west)"_s), qPrintable(back.join(u'\n')));
        // Put in order, nothing is found. The screen is shared by every check: its order is
        // put back afterwards, whatever this check finds.
        QWidget *upper = m_screen->findChild<QWidget *>(u"upper"_s);
        QWidget *lower = m_screen->findChild<QWidget *>(u"lower"_s);
        QWidget *west = m_screen->findChild<QWidget *>(u"west"_s);
        QWidget *east = m_screen->findChild<QWidget *>(u"row"_s)->findChildren<QPushButton *>().last();
        // The guard restores the inverted order on every exit, including a failed QVERIFY. Later
        // tests still find upper and west out of order.
        const auto restore = qScopeGuard([=] {
            QWidget::setTabOrder(lower, upper);
            QWidget::setTabOrder(east, west);
        });
        // This is reading order: upper before lower, and west before east.
        QWidget::setTabOrder(upper, lower);
        QWidget::setTabOrder(west, east);
        QVERIFY(widgetsOf(ScreenAudit::keyboard(&m_window, m_screen, m_screen->findChild<QWidget *>(u"marked"_s)),
                          u"out of reading order"_s)
                    .isEmpty());
    }

    void namelessFocusStops()
    {
        const QList<ScreenAudit::Finding> findings =
            ScreenAudit::keyboard(&m_window, m_screen, m_screen->findChild<QWidget *>(u"marked"_s));
        const QStringList nameless = widgetsOf(findings, u"nameless focus stop"_s);
        QCOMPARE(nameless.size(), 1);
        // The named scroll area beside it must not appear.
        QVERIFY2(nameless.first().contains(u"(unnamedScroll)"_s), qPrintable(nameless.join(u'\n')));
    }

    // Every listed window: shown, a window's role, named by its title.
    // An action by its keys: the focus stays on its control or goes to its declared next
    // step; one that passes to a neighbour (the control went busy or away) or to an
    // undeclared place is found, with the control and the key that did it.
    void focusAfterActions_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<QStringList>("moved");
        // The "moved" column lists the widgets the focus is expected to have wrongly gone to. Each
        // is described by its class and its text or accessible name.
        QTest::newRow("does its work in place") << u"keeps"_s << false << QStringList{};
        QTest::newRow("goes busy for a while") << u"busy"_s << false << QStringList{u"QPushButton 'Neighbour'"_s};
        QTest::newRow("goes away") << u"hides"_s << false << QStringList{u"QPushButton 'Neighbour'"_s};
        QTest::newRow("moves on to its next step") << u"next"_s << true << QStringList{};
        QTest::newRow("moves on to an undeclared place") << u"next"_s << false
                                                         << QStringList{u"QLineEdit 'Next field'"_s};
    }

    void focusAfterActions()
    {
        QFETCH(QString, behaviour);
        QFETCH(bool, declared);
        QFETCH(QStringList, moved);
        // The window is built fresh for each row, so the rows share no focus or enabled state with
        // each other or with the shared screen.
        QWidget window;
        window.setWindowTitle(u"Actions"_s);
        auto *layout = new QVBoxLayout(&window);
        auto *action = new QPushButton(u"Act"_s, &window);
        auto *neighbour = new QPushButton(u"Neighbour"_s, &window);
        auto *field = new QLineEdit(&window);
        field->setAccessibleName(u"Next field"_s);
        layout->addWidget(action);
        layout->addWidget(neighbour);
        layout->addWidget(field);
        // This flag is the done-condition handed to focusAfterAction. A row counts as finished
        // only once its behaviour is complete.
        bool finished = false;
        QObject::connect(action, &QPushButton::clicked, &window, [&] {
            if (behaviour == u"busy"_s) {
                action->setEnabled(false);
                // Disabling the focused button drives the focus to its neighbour. It is re-enabled
                // on the next turn of the event loop, and only then is the work finished.
                QTimer::singleShot(0, action, [&] {
                    action->setEnabled(true);
                    finished = true;
                });
                return;
            }
            if (behaviour == u"hides"_s)
                action->hide();
            else if (behaviour == u"next"_s)
                field->setFocus(Qt::OtherFocusReason);
            finished = true;
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Space is pressed on the button, and the lambda reports when the action has finished. The
        // last argument lists the widgets the focus may lawfully move to: empty, or just the
        // field.
        const QList<ScreenAudit::Finding> findings = ScreenAudit::focusAfterAction(
            action, Qt::Key_Space, [&finished] { return finished; },
            declared ? QList<QWidget *>{field} : QList<QWidget *>{});
        QStringList found;
        for (const ScreenAudit::Finding &finding : findings) {
            QCOMPARE(finding.check, u"focus moved after an action"_s);
            // Every finding names the control and the key that caused it.
            QVERIFY2(finding.detail.startsWith(u"QPushButton 'Act' by Space"_s), qPrintable(finding.detail));
            found.append(finding.widget);
        }
        QCOMPARE(found, moved);
    }

    void windows()
    {
        QMainWindow titled;
        titled.setObjectName(u"titled"_s);
        titled.setWindowTitle(u"Lyrantis"_s);
        QMainWindow untitled;
        untitled.setObjectName(u"untitled"_s);
        QWidget filler;
        filler.setObjectName(u"filler"_s);
        filler.setWindowTitle(u"Harbour Lights"_s);
        QDialog dialog;
        dialog.setObjectName(u"dialog"_s);
        dialog.setWindowTitle(u"New Song"_s);
        // Four windows are shown. The titled main window and the titled dialog pass. The untitled
        // main window lacks a name, and the titled plain QWidget lacks a window's role.
        for (QWidget *window : std::initializer_list<QWidget *>{&titled, &untitled, &filler, &dialog}) {
            window->resize(200, 100);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
        // The frame is created after the other windows and destroyed at the end of the test. Its
        // accessibility factory is therefore in force only while windows() runs here.
        StrayFrame stray;
        const QList<ScreenAudit::Finding> findings = ScreenAudit::windows();
        QStringList faults;
        for (const ScreenAudit::Finding &finding : findings)
            faults.append(finding.check + u": "_s + finding.widget);
        faults.sort();
        // The count is checked first, printing the whole list, so a mismatch shows every finding
        // rather than only the first difference.
        QVERIFY2(faults.size() == 4, qPrintable(faults.join(u'\n')));
        QCOMPARE(faults, (QStringList{u"stray window: StrayFrame 'Offscreen'"_s,
                                      u"window name: QMainWindow (untitled)"_s,
                                      // The audited screens' own window is a bare widget too.
                                      u"window role: QWidget (auditWindow)"_s,
                                      u"window role: QWidget (filler)"_s}));
    }

    void contrast()
    {
        const QList<ScreenAudit::Finding> findings = ScreenAudit::contrast(&m_window, m_screen);
        const QStringList low = widgetsOf(findings, u"low contrast"_s);
        QCOMPARE(low.size(), 1);
        QVERIFY2(low.first().contains(u"(pale)"_s), qPrintable(low.join(u'\n')));
        auto *prominent = m_screen->findChild<QPushButton *>(u"prominent"_s);
        // The result is dereferenced, so it must hold a value for the prominent button.
        QVERIFY(*ScreenAudit::drawnTextContrast(&m_window, prominent) >= 4.5);
        // The text is put back as it was.
        QCOMPARE(prominent->text(), u"Save Settings"_s);
    }
};

// QTEST_MAIN creates the application and runs the private slots with initTestCase first. Every
// later slot relies on the screen built there.
QTEST_MAIN(TestScreenAudit)
#include "tst_screenaudit.moc"
