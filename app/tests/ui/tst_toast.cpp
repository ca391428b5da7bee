/*
 * Tests toasts and banners. ToastMessage values compare equal by identity: copies stay equal
 * whatever is rewritten in them, while each new construction is distinct. ToastModifier turns a
 * duration in seconds into timer milliseconds with guards for bad input. It shows a ToastBanner in
 * a layout slot of a shown host until a timer clears the toast, and that timer belongs to the
 * first toast set after a clear, not to later ones. ShownHost gives each test a real window so
 * geometry and visibility can be checked; QTRY macros wait for changes made by timers or layout.
 * InfoBanner's action button appears only when it has both a title and an action.
 */
#include "ui/Color.h"
#include "ui/InfoBanner.h"
#include "ui/ToastBanner.h"
#include "ui/ToastModifier.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A shown window with a toast slot: its content above, and a row that keeps room for the banner.
struct ShownHost
{
    // The content takes all spare height. Below it is a row with two stretches, and the modifier
    // is handed index 1, the place between them, so the banner sits centred in that row.
    ShownHost()
    {
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(content, 1);
        layout->addLayout(room);
        room->addStretch();
        room->addStretch();
        host.resize(600, 400);
        host.show();
    }

    // Declaration order matters: host is built before the members that take its address. The
    // modifier is built with room before this constructor's body adds room to the layout.
    QWidget host;
    QWidget *content = new QWidget(&host);
    QHBoxLayout *room = new QHBoxLayout;
    ToastModifier modifier{&host, room, 1};
};

} // namespace

class TestToast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toastsAreEqualByIdentity()
    {
        const ToastMessage first(u"Saved"_s, ToastMessage::Style::success);
        // A copy keeps the identity of the toast it was copied from.
        ToastMessage rewritten = first;
        rewritten.message = u"Something else"_s;
        rewritten.duration = 9;
        // Different text and duration, yet equal: equality ignores content.
        QCOMPARE(rewritten, first);
        // Same text and style, but a new construction, so a new identity and not equal.
        QVERIFY(ToastMessage(u"Saved"_s, ToastMessage::Style::success) != first);
    }

    void timerMilliseconds_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("milliseconds");
        // Seconds are multiplied by 1000: 0.25 becomes 250 ms.
        QTest::newRow("quarter second") << 0.25 << 250;
        QTest::newRow("zero") << 0.0 << 0;
        // Negative durations clamp to 0 instead of giving a negative interval.
        QTest::newRow("negative") << -2.0 << 0;
        // NaN and infinity cannot be converted, so they fall back to 3000 ms.
        QTest::newRow("not a number") << std::nan("") << 3000;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 3000;
        // 1e12 seconds would overflow an int of milliseconds, so it clamps to the largest int.
        QTest::newRow("huge") << 1e12 << std::numeric_limits<int>::max();
    }

    void timerMilliseconds()
    {
        QFETCH(double, duration);
        QFETCH(int, milliseconds);
        QCOMPARE(ToastModifier::timerMilliseconds(duration), milliseconds);
    }

    void filledSlotShowsBannerUntilTimeIsUp()
    {
        ShownHost shown;
        ToastModifier &modifier = shown.modifier;
        QVERIFY(!modifier.banner());

        // 0.1 seconds gives a 100 ms timer, short enough for the waits below.
        modifier.setToast(ToastMessage(u"Exported"_s, ToastMessage::Style::info, 0.1));
        QVERIFY(modifier.banner());
        QVERIFY(modifier.banner()->isVisible());
        QCOMPARE(modifier.banner()->accessibleName(), u"Exported"_s);
        // In the room kept for it, under the content, which gave up the height it needs.
        QTRY_VERIFY(modifier.banner()->geometry().top() > shown.content->geometry().bottom());
        QVERIFY(shown.host.rect().contains(modifier.banner()->geometry()));
        // The timer clears the toast, after which the banner itself is hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!modifier.toast().has_value(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.host.findChild<ToastBanner *>()->isHidden(), 2000);
        // Gone, it gives the room back.
        QTRY_VERIFY(shown.content->geometry().bottom() > shown.host.height() - 20);
    }

    void secondToastIsClearedByTheFirstTimer()
    {
        ShownHost shown;
        ToastModifier &modifier = shown.modifier;
        modifier.setToast(ToastMessage(u"First"_s, ToastMessage::Style::success, 0.15));
        const ToastMessage second(u"Second"_s, ToastMessage::Style::error, 30);
        // The second toast replaces the first on screen, but it is still the first toast's 150 ms
        // timer, not the second's 30 s, that clears it within the 2 s wait.
        modifier.setToast(second);
        QCOMPARE(modifier.banner()->toast().message, u"Second"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!modifier.toast().has_value(), 2000);
    }

    void earlierTimerClearsALaterToast()
    {
        ShownHost shown;
        ToastModifier &modifier = shown.modifier;
        modifier.setToast(ToastMessage(u"Old"_s, ToastMessage::Style::info, 0.2));
        // Clearing does not stop the running 200 ms timer; it still fires and clears the toast
        // that is set next.
        modifier.setToast(std::nullopt);
        QVERIFY(!modifier.toast());
        modifier.setToast(ToastMessage(u"New"_s, ToastMessage::Style::info, 30));
        QVERIFY(modifier.toast());
        QTRY_VERIFY_WITH_TIMEOUT(!modifier.toast().has_value(), 2000);
    }

    void rewritingTheSameToastKeepsItsTimer()
    {
        ShownHost shown;
        ToastModifier &modifier = shown.modifier;
        ToastMessage toast(u"Working"_s, ToastMessage::Style::info, 0.15);
        modifier.setToast(toast);
        toast.message = u"Still working"_s;
        toast.duration = 30;
        // Same identity, so the text is updated in place but the 150 ms timer keeps running. The
        // new 30 s duration would never fire within the wait.
        modifier.setToast(toast);
        QCOMPARE(modifier.banner()->accessibleName(), u"Still working"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!modifier.toast().has_value(), 2000);
    }

    void bannerStyles_data()
    {
        QTest::addColumn<ToastMessage::Style>("style");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QColor>("color");
        // Each style maps to one symbol name and one kit colour.
        QTest::newRow("success") << ToastMessage::Style::success << u"checkmark.circle.fill"_s << Color::green();
        QTest::newRow("error") << ToastMessage::Style::error << u"exclamationmark.triangle.fill"_s << Color::red();
        QTest::newRow("info") << ToastMessage::Style::info << u"info.circle.fill"_s << Color::brandAccent();
    }

    void bannerStyles()
    {
        QFETCH(ToastMessage::Style, style);
        QFETCH(QString, symbol);
        QFETCH(QColor, color);
        QCOMPARE(ToastBanner::symbolName(style), symbol);
        QCOMPARE(ToastBanner::styleColor(style), color);
    }

    void infoBannerButton_data()
    {
        QTest::addColumn<bool>("withTitle");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("shown");
        // The button appears only when both a title and an action are given.
        QTest::newRow("both") << true << true << true;
        QTest::newRow("title only") << true << false << false;
        QTest::newRow("action only") << false << true << false;
        QTest::newRow("neither") << false << false << false;
    }

    void infoBannerButton()
    {
        QFETCH(bool, withTitle);
        QFETCH(bool, withAction);
        QFETCH(bool, shown);
        int pressed = 0;
        std::function<void()> action;
        if (withAction)
            action = [&pressed] { ++pressed; };
        InfoBanner banner(u"exclamationmark.triangle"_s, u"No messages imported yet"_s,
                          withTitle ? std::optional<QString>(u"Import"_s) : std::nullopt, action);
        banner.show();
        QCOMPARE(banner.actionButton() != nullptr, shown);
        QCOMPARE(banner.findChild<QLabel *>(u"infoBannerMessage"_s)->text(), u"No messages imported yet"_s);
        if (shown) {
            QCOMPARE(banner.actionButton()->text(), u"Import"_s);
            // With a button, the accessible name is the message and the button title joined by a
            // comma.
            QCOMPARE(banner.accessibleName(), u"No messages imported yet, Import"_s);
            QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
            QCOMPARE(pressed, 1);
        } else {
            QCOMPARE(banner.accessibleName(), u"No messages imported yet"_s);
        }
    }

    void infoBannerActionCanComeLater()
    {
        InfoBanner banner(u"brain"_s, u"The knowledge graph is empty"_s);
        banner.show();
        QVERIFY(!banner.actionButton());
        bool pressed = false;
        // A title alone still shows no button; it appears once the action is set as well.
        banner.setAction(u"Analyze"_s);
        QVERIFY(!banner.actionButton());
        banner.setOnAction([&pressed] { pressed = true; });
        QVERIFY(banner.actionButton());
        QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
        QVERIFY(pressed);
    }
};

QTEST_MAIN(TestToast)
#include "tst_toast.moc"
