// The smoke test's screen checks find each fault they stand for, and only it: one small screen
// holds one widget with each fault beside widgets without it.

#include "smoke/ScreenAudit.h"

#include "ui/ButtonStyles.h"
#include "ui/Mnemonic.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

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
        layout->setSizeConstraint(QLayout::SetNoConstraint);

        add(new QPushButton(u"Analyze & Build Graph"_s), u"marked"_s);
        add(new QPushButton(Mnemonic::escaped(u"R&B & Soul"_s)), u"escaped"_s);

        auto *narrow = add(new QLabel(u"A text far wider than the room it is given"_s), u"narrow"_s);
        narrow->setFixedWidth(60);
        auto *wrapped = add(new QLabel(u"Surprise Me picks a random creative strategy and writes a song "
                                       "from it. The result is compelling."_s),
                            u"wrapped"_s);
        wrapped->setWordWrap(true);
        wrapped->setFixedSize(200, wrapped->fontMetrics().lineSpacing());
        auto *elided = add(new QLabel(u"Cancell…"_s), u"elided"_s);
        elided->setToolTip(u"Cancelled"_s);
        elided->setFixedWidth(300);
        auto *whole = add(new QLabel(u"Folk"_s), u"whole"_s);
        whole->setFixedWidth(whole->sizeHint().width());

        auto *mouseOnly = add(new QPushButton(u"Remove"_s), u"mouseOnly"_s);
        mouseOnly->setFocusPolicy(Qt::NoFocus);
        add(new QLineEdit, u"unnamed"_s);
        add(new QLineEdit, u"named"_s)->setAccessibleName(u"Genre"_s);
        auto *list = add(new QListWidget, u"list"_s);
        list->addItems({u"First"_s, QString()});
        list->setAccessibleName(u"Jobs"_s);

        auto *pale = add(new QPushButton(u"Add 5 Selected"_s), u"pale"_s);
        QPalette palette = pale->palette();
        palette.setColor(QPalette::Button, QColor(0x6F, 0xBA, 0xE9));
        palette.setColor(QPalette::ButtonText, Qt::white);
        pale->setPalette(palette);
        ButtonStyles::makeProminent(add(new QPushButton(u"Save Settings"_s), u"prominent"_s));

        m_window.resize(500, 700);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void coveredControlsAndTexts()
    {
        auto *overlay = new QWidget(&m_window);
        auto *target = m_screen->findChild<QWidget *>(u"pale"_s);
        overlay->setGeometry(QRect(target->mapTo(&m_window, QPoint(4, 2)), QSize(30, 10)));
        overlay->show();
        overlay->raise();
        const QStringList covered = widgetsOf(ScreenAudit::covered(overlay, m_screen), u"covered by the overlay"_s);
        QCOMPARE(covered.size(), 1);
        QVERIFY2(covered.first().contains(u"(pale)"_s), qPrintable(covered.join(u'\n')));
        // Moved clear of everything, it covers nothing.
        overlay->move(m_window.width() - 31, m_window.height() - 11);
        QVERIFY(ScreenAudit::covered(overlay, m_screen).isEmpty());
        delete overlay;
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
        QVERIFY2(unnamed.at(1).contains(u"(list), row 1"_s), qPrintable(unnamed.join(u'\n')));
        QVERIFY(widgetsOf(findings, u"keyboard trap"_s).isEmpty());
    }

    void contrast()
    {
        const QList<ScreenAudit::Finding> findings = ScreenAudit::contrast(&m_window, m_screen);
        const QStringList low = widgetsOf(findings, u"low contrast"_s);
        QCOMPARE(low.size(), 1);
        QVERIFY2(low.first().contains(u"(pale)"_s), qPrintable(low.join(u'\n')));
        auto *prominent = m_screen->findChild<QPushButton *>(u"prominent"_s);
        QVERIFY(*ScreenAudit::drawnTextContrast(&m_window, prominent) >= 4.5);
        // The text is put back as it was.
        QCOMPARE(prominent->text(), u"Save Settings"_s);
    }
};

QTEST_MAIN(TestScreenAudit)
#include "tst_screenaudit.moc"
