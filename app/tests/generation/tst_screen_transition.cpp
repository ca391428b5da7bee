// The generation screens' animated changes: the desktop's wish for reduced motion, read from
// its configuration; widgets shown and hidden at once with a picture that moves; a stack's
// page change; a fixed height that glides.

#include "generation/ReducedMotion.h"
#include "generation/ScreenTransition.h"
#include "generation/TransitionEffect.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

void write(const QString &path, const QByteArray &text)
{
    // Makes the parent folder first, because some rows write into a subfolder such as gtk-3.0
    // under the temporary home.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Finds the still pictures the transition leaves behind, looking only at direct children, so a
// picture counts only under the widget it was placed on.
QList<QLabel *> ghosts(const QWidget *parent)
{
    return parent->findChildren<QLabel *>(u"screenTransitionGhost"_s, Qt::FindDirectChildrenOnly);
}

int fadeDuration(const QWidget *widget)
{
    const auto *fade =
        widget->findChild<QPropertyAnimation *>(u"screenTransitionFade"_s, Qt::FindDirectChildrenOnly);
    // Gives -1 when the widget has no fade animation child, so a test can check that an ended fade
    // is really gone, as showingAgainEndsTheGhost does.
    return fade ? fade->duration() : -1;
}

// A shown window with a column of three rows.
struct Column
{
    // The window is shown because a widget that is not on screen changes at once, with no picture
    // or fade to check.
    Column()
    {
        auto *layout = new QVBoxLayout(&window);
        for (const QString &text : {u"above"_s, u"middle"_s, u"below"_s}) {
            auto *row = new QLabel(text);
            rows.append(row);
            layout->addWidget(row);
        }
        window.resize(300, 200);
        window.show();
    }
    QWidget window;
    QList<QLabel *> rows;
};

} // namespace

class ScreenTransitionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Clears the forced answer after each test function, so one test's choice of motion or reduced
    // motion does not carry into the next.
    void cleanup() { ReducedMotion::setOverride(std::nullopt); }
    void desktopSettings_data();
    void desktopSettings();
    void gsettingsAnswer();
    void showAndHide_data();
    void showAndHide();
    void showingAgainEndsTheGhost();
    void roomClosesUnderThePicture();
    void pageChange_data();
    void pageChange();
    void heightGlides();
    void effectDrawsPartOfTheWay();
};

void ScreenTransitionTest::desktopSettings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected"); // -1: says nothing, 0: motion, 1: reduced

    // An empty file name writes nothing, so the temporary home holds no configuration at all.
    QTest::newRow("nothing") << QString() << QByteArray() << -1;
    // The key sits in [KDE] after an unrelated [General] group, so the reader must find it in the
    // right group and not just take the first group.
    QTest::newRow("KDE instant") << u"kdeglobals"_s << QByteArray("[General]\nx=1\n[KDE]\nAnimationDurationFactor=0\n")
                                 << 1;
    // Any factor other than zero counts as motion; 0.5 only slows it down.
    QTest::newRow("KDE slow") << u"kdeglobals"_s << QByteArray("[KDE]\nAnimationDurationFactor=0.5\n") << 0;
    QTest::newRow("KDE key in another group")
        << u"kdeglobals"_s << QByteArray("[General]\nAnimationDurationFactor=0\n") << -1;
    QTest::newRow("GTK 3 off") << u"gtk-3.0/settings.ini"_s << QByteArray("[Settings]\ngtk-enable-animations=0\n")
                               << 1;
    // Spaces around the equals sign and the word false must read the same as 0.
    QTest::newRow("GTK 3 false, spaced")
        << u"gtk-3.0/settings.ini"_s << QByteArray("[Settings]\ngtk-enable-animations = false\n") << 1;
    QTest::newRow("GTK 4 on") << u"gtk-4.0/settings.ini"_s << QByteArray("[Settings]\ngtk-enable-animations=true\n")
                              << 0;
    QTest::newRow("GTK without the key") << u"gtk-3.0/settings.ini"_s
                                         << QByteArray("[Settings]\ngtk-theme-name=Adwaita\n") << -1;
}

void ScreenTransitionTest::desktopSettings()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    QTemporaryDir home;
    if (!file.isEmpty())
        write(home.filePath(file), text);
    // The files are looked up relative to the given folder, so the test never touches the real
    // desktop settings.
    const std::optional<bool> reduced = ReducedMotion::fromConfigFiles(home.path());
    // Maps the optional answer onto the column's code: no value gives -1, false gives 0, true
    // gives 1.
    QCOMPARE(reduced.has_value() ? int(*reduced) : -1, expected);
}

void ScreenTransitionTest::gsettingsAnswer()
{
    // The answer tells whether animations are on, so it is inverted: "false" means reduced motion,
    // and text it cannot read gives no answer.
    QCOMPARE(ReducedMotion::fromGSettings("false\n"), std::optional<bool>(true));
    QCOMPARE(ReducedMotion::fromGSettings("true\n"), std::optional<bool>(false));
    QCOMPARE(ReducedMotion::fromGSettings("No such schema\n"), std::nullopt);
}

void ScreenTransitionTest::showAndHide_data()
{
    QTest::addColumn<bool>("reduced");
    QTest::newRow("motion") << false;
    QTest::newRow("reduced motion") << true;
}

void ScreenTransitionTest::showAndHide()
{
    QFETCH(bool, reduced);
    ReducedMotion::setOverride(reduced);
    Column column;
    QLabel *middle = column.rows[1];
    // 200 ms is the length each fade animation is expected to carry, checked through fadeDuration
    // below.
    constexpr ScreenTransition::Duration duration{200};

    // Hidden at once; only a picture stays where it stood, and goes.
    ScreenTransition::setShown(middle, false, duration, ScreenTransition::Motion::slideFromTop);
    QVERIFY(middle->isHidden());
    // Only with motion is a picture left in the hidden row's place; with reduced motion nothing is
    // left.
    QCOMPARE(ghosts(&column.window).size(), reduced ? 0 : 1);
    if (!reduced) {
        QLabel *ghost = ghosts(&column.window).first();
        // The picture lets clicks through to whatever lies beneath it, and has no accessible name,
        // so assistive tools do not meet a second copy of the row.
        QVERIFY(ghost->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(ghost->accessibleName(), QString());
        QCOMPARE(fadeDuration(ghost), 200);
        // The picture deletes itself once its 200 ms fade ends; the 2000 ms timeout leaves room
        // for a slow event loop.
        QTRY_VERIFY_WITH_TIMEOUT(ghosts(&column.window).isEmpty(), 2000);
    }

    // Shown at once; the picture comes in.
    ScreenTransition::setShown(middle, true, duration, ScreenTransition::Motion::slideFromTop);
    QVERIFY(middle->isVisible());
    if (reduced) {
        QVERIFY(!middle->graphicsEffect());
    } else {
        auto *effect = qobject_cast<TransitionEffect *>(middle->graphicsEffect());
        QVERIFY(effect);
        // slideFromTop gives an effect that slides as well as fades.
        QVERIFY(effect->slides());
        QCOMPARE(fadeDuration(middle), 200);
        // The effect is removed from the widget once the fade in is done.
        QTRY_VERIFY_WITH_TIMEOUT(!middle->graphicsEffect(), 2000);
    }

    // A widget not on screen changes at once whatever the desktop says.
    column.window.hide();
    // Called without a motion, and still nothing is left behind because the window is hidden.
    ScreenTransition::setShown(middle, false, duration);
    QVERIFY(middle->isHidden());
    QVERIFY(ghosts(&column.window).isEmpty());
}

void ScreenTransitionTest::showingAgainEndsTheGhost()
{
    ReducedMotion::setOverride(false);
    Column column;
    QLabel *middle = column.rows[1];
    // 5000 ms keeps every animation running for the whole test, so each check sees an interrupted
    // transition.
    ScreenTransition::setShown(middle, false, std::chrono::milliseconds(5000));
    QCOMPARE(ghosts(&column.window).size(), 1);
    ScreenTransition::setShown(middle, true, std::chrono::milliseconds(5000));
    // Showing the row again removes its picture at once instead of letting it fade out.
    QVERIFY(ghosts(&column.window).isEmpty());
    // Hidden while coming in: the fade ends with it.
    ScreenTransition::setShown(middle, false, std::chrono::milliseconds(5000));
    QVERIFY(!middle->graphicsEffect());
    // Both the effect and its fade animation go, which fadeDuration reports as -1.
    QCOMPARE(fadeDuration(middle), -1);
}

void ScreenTransitionTest::roomClosesUnderThePicture()
{
    // Two rows of a column go at once: what lies below glides up to where the first stood,
    // and each picture moves with its room, cut to it, never over the row below.
    ReducedMotion::setOverride(false);
    // Four rows, each 40 high with 10 between them and a stretch at the end, so the rows stack
    // from the top and the step from one row's top to the next is 50.
    Column column;
    auto *last = new QLabel(u"last"_s);
    column.window.layout()->addWidget(last);
    column.window.layout()->setSpacing(10);
    qobject_cast<QVBoxLayout *>(column.window.layout())->addStretch();
    column.window.resize(300, 300);
    for (QLabel *row : column.rows)
        row->setFixedHeight(40);
    last->setFixedHeight(40);
    // Waits until the window really holds 300 by 300 before reading positions.
    QTRY_COMPARE(column.window.size(), QSize(300, 300));
    // Flushes pending layout requests so the y positions read below are final.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // laid out at that size
    QLabel *middle = column.rows[1];
    QLabel *below = column.rows[2];
    const int middleTop = middle->y();
    const int lastTop = last->y();
    QVBoxLayout *layout = qobject_cast<QVBoxLayout *>(column.window.layout());
    const int items = layout->count();

    ScreenTransition::setShown(middle, false, std::chrono::milliseconds(300), ScreenTransition::Motion::fade,
                               ScreenTransition::Room::closesUp);
    ScreenTransition::setShown(below, false, std::chrono::milliseconds(300), ScreenTransition::Motion::fade,
                               ScreenTransition::Room::closesUp);
    // One picture for each hidden row.
    QCOMPARE(ghosts(&column.window).size(), 2);
    // The room is still held when the rows hide, so the last row stays put and then glides.
    QCOMPARE(last->y(), lastTop); // nothing jumps
    int frames = 0;
    // Polls every 10 ms for up to 200 frames, about 2 s, checking on each frame that every picture
    // is either cut to nothing or ends above the last row's top.
    while (!ghosts(&column.window).isEmpty() && frames < 200) {
        QTest::qWait(10);
        ++frames;
        for (QLabel *ghost : ghosts(&column.window))
            QVERIFY2(ghost->geometry().isEmpty() || ghost->geometry().bottom() < last->y(),
                     qPrintable(u"picture to %1, row from %2"_s.arg(ghost->geometry().bottom()).arg(last->y())));
    }
    QVERIFY(ghosts(&column.window).isEmpty());
    // With middle and below both gone, the last row ends at middle's old top.
    QTRY_COMPARE(last->y(), middleTop);
    QCOMPARE(layout->count(), items); // the stand-ins are gone

    // Shown again while its room closes: the room is its own again at once.
    ScreenTransition::setShown(middle, true, std::chrono::milliseconds(0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ScreenTransition::setShown(middle, false, std::chrono::milliseconds(5000), ScreenTransition::Motion::fade,
                               ScreenTransition::Room::closesUp);
    QCOMPARE(layout->count(), items + 1);
    ScreenTransition::setShown(middle, true, std::chrono::milliseconds(5000));
    QCOMPARE(layout->count(), items);
    // Below is still hidden, so last follows middle directly: middle's 40 plus the 10 spacing
    // gives middleTop + 50.
    QTRY_COMPARE(last->y(), middleTop + 50);
}

void ScreenTransitionTest::pageChange_data()
{
    // Runs the same two rows, motion and reduced motion.
    showAndHide_data();
}

void ScreenTransitionTest::pageChange()
{
    QFETCH(bool, reduced);
    ReducedMotion::setOverride(reduced);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *stack = new QStackedWidget;
    auto *first = new QLabel(u"first"_s);
    auto *second = new QLabel(u"second"_s);
    stack->addWidget(first);
    stack->addWidget(second);
    layout->addWidget(stack);
    window.show();

    ScreenTransition::setCurrentPage(stack, second, std::chrono::milliseconds(300));
    QCOMPARE(stack->currentWidget(), second);
    QVERIFY(!first->isVisible());
    QCOMPARE(ghosts(stack).size(), reduced ? 0 : 1);
    QCOMPARE(second->graphicsEffect() != nullptr, !reduced);
    if (!reduced) {
        QCOMPARE(fadeDuration(second), 300);
        // The picture of the old page sits exactly where that page stood.
        QCOMPARE(ghosts(stack).first()->geometry(), first->geometry());
        QTRY_VERIFY_WITH_TIMEOUT(ghosts(stack).isEmpty() && !second->graphicsEffect(), 2000);
    }
    // The same page again changes nothing.
    ScreenTransition::setCurrentPage(stack, second, std::chrono::milliseconds(300));
    // Choosing the page already shown leaves no picture.
    QVERIFY(ghosts(stack).isEmpty());
}

void ScreenTransitionTest::heightGlides()
{
    ReducedMotion::setOverride(false);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QWidget;
    box->setFixedHeight(20);
    layout->addWidget(box);
    window.show();

    ScreenTransition::setFixedHeight(box, 100, std::chrono::milliseconds(200));
    // Right after the call the height is still on its way up from 20.
    QVERIFY(box->maximumHeight() < 100);
    QTRY_COMPARE_WITH_TIMEOUT(box->maximumHeight(), 100, 2000);
    // At the end the minimum height matches the maximum, so the height is fixed again.
    QCOMPARE(box->minimumHeight(), 100);

    // A new height while gliding starts from where it stands; reduced motion sets it at once.
    ScreenTransition::setFixedHeight(box, 40, std::chrono::milliseconds(200));
    ReducedMotion::setOverride(true);
    // With reduced motion the new height is set at once.
    ScreenTransition::setFixedHeight(box, 60, std::chrono::milliseconds(200));
    QCOMPARE(box->maximumHeight(), 60);
    // Waits longer than the 200 ms glide, to show that the earlier glide toward 40 does not later
    // overwrite 60.
    QTest::qWait(300);
    QCOMPARE(box->maximumHeight(), 60);
}

void ScreenTransitionTest::effectDrawsPartOfTheWay()
{
    // A red block drawn through the effect onto white: at progress 0.5 it is half as strong
    // and, sliding, moved up by half its height within its own bounds.
    QWidget window;
    // Without autofill the white palette colour would not be painted behind the block.
    window.setAutoFillBackground(true);
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    auto *block = new QWidget(&window);
    // The block covers window rows 20 to 59, so row 25 lies near its top, row 55 near its bottom
    // and row 15 just above it.
    block->setGeometry(10, 20, 40, 40);
    block->setAutoFillBackground(true);
    QPalette red = block->palette();
    red.setColor(QPalette::Window, Qt::red);
    block->setPalette(red);
    window.resize(60, 80);

    auto *effect = new TransitionEffect(true);
    block->setGraphicsEffect(effect);
    effect->setProgress(0.5);
    // grab renders the window without it being shown on screen.
    const QImage half = window.grab().toImage();
    const QColor top = half.pixelColor(30, 25);
    const QColor bottom = half.pixelColor(30, 55);
    const QColor outside = half.pixelColor(30, 15);
    // Red at half strength over white gives about (255, 127, 127), so the green channel is near
    // 127.
    QVERIFY2(qAbs(top.green() - 127) < 20, qPrintable(top.name()));
    // Moved up by 20 of its 40 pixels, the block leaves its lower half empty, so row 55 shows
    // white.
    QCOMPARE(bottom, QColor(Qt::white));
    // Nothing is drawn above the block's own bounds, so row 15 stays white.
    QCOMPARE(outside, QColor(Qt::white));

    effect->setProgress(0);
    // At progress 0 the block is not drawn at all.
    QCOMPARE(window.grab().toImage().pixelColor(30, 25), QColor(Qt::white));
    effect->setProgress(1);
    // At progress 1 the block is fully in place at full strength, so even its bottom is red.
    QCOMPARE(window.grab().toImage().pixelColor(30, 55), QColor(Qt::red));
}

TESTKIT_GUI_MAIN(ScreenTransitionTest)
#include "tst_screen_transition.moc"
