#include "ui/Color.h"
#include "ui/InfoBanner.h"
#include "ui/ToastBanner.h"
#include "ui/ToastModifier.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

// A shown window with a toast slot.
struct ShownHost
{
    ShownHost()
    {
        host.resize(600, 400);
        host.show();
    }

    QWidget host;
    ToastModifier modifier{&host};
};

} // namespace

class TestToast : public QObject
{
    Q_OBJECT

private slots:
    void toastsAreEqualByIdentity()
    {
        const ToastMessage first(QStringLiteral("Saved"), ToastMessage::Style::success);
        ToastMessage rewritten = first;
        rewritten.message = QStringLiteral("Something else");
        rewritten.duration = 9;
        QCOMPARE(rewritten, first);
        QVERIFY(ToastMessage(QStringLiteral("Saved"), ToastMessage::Style::success) != first);
    }

    void timerMilliseconds_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("milliseconds");
        QTest::newRow("quarter second") << 0.25 << 250;
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("negative") << -2.0 << 0;
        QTest::newRow("not a number") << std::nan("") << 3000;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 3000;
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

        modifier.setToast(ToastMessage(QStringLiteral("Exported"), ToastMessage::Style::info, 0.1));
        QVERIFY(modifier.banner());
        QVERIFY(modifier.banner()->isVisible());
        QCOMPARE(modifier.banner()->accessibleName(), QStringLiteral("Exported"));
        QTRY_VERIFY_WITH_TIMEOUT(!modifier.toast().has_value(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.host.findChild<ToastBanner *>()->isHidden(), 2000);
    }

    void secondToastIsClearedByTheFirstTimer()
    {
        ShownHost shown;
        ToastModifier &modifier = shown.modifier;
        modifier.setToast(ToastMessage(QStringLiteral("First"), ToastMessage::Style::success, 0.15));
        const ToastMessage second(QStringLiteral("Second"), ToastMessage::Style::error, 30);
        modifier.setToast(second);
        QCOMPARE(modifier.banner()->toast().message, QStringLiteral("Second"));
        QTRY_VERIFY_WITH_TIMEOUT(!modifier.toast().has_value(), 2000);
    }

    void earlierTimerClearsALaterToast()
    {
        ShownHost shown;
        ToastModifier &modifier = shown.modifier;
        modifier.setToast(ToastMessage(QStringLiteral("Old"), ToastMessage::Style::info, 0.2));
        modifier.setToast(std::nullopt);
        QVERIFY(!modifier.toast());
        modifier.setToast(ToastMessage(QStringLiteral("New"), ToastMessage::Style::info, 30));
        QVERIFY(modifier.toast());
        QTRY_VERIFY_WITH_TIMEOUT(!modifier.toast().has_value(), 2000);
    }

    void rewritingTheSameToastKeepsItsTimer()
    {
        ShownHost shown;
        ToastModifier &modifier = shown.modifier;
        ToastMessage toast(QStringLiteral("Working"), ToastMessage::Style::info, 0.15);
        modifier.setToast(toast);
        toast.message = QStringLiteral("Still working");
        toast.duration = 30;
        modifier.setToast(toast);
        QCOMPARE(modifier.banner()->accessibleName(), QStringLiteral("Still working"));
        QTRY_VERIFY_WITH_TIMEOUT(!modifier.toast().has_value(), 2000);
    }

    void bannerStyles_data()
    {
        QTest::addColumn<ToastMessage::Style>("style");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QColor>("color");
        QTest::newRow("success") << ToastMessage::Style::success << QStringLiteral("checkmark.circle.fill") << Color::green();
        QTest::newRow("error") << ToastMessage::Style::error << QStringLiteral("exclamationmark.triangle.fill")
                               << Color::red();
        QTest::newRow("info") << ToastMessage::Style::info << QStringLiteral("info.circle.fill") << Color::brandAccent();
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
        InfoBanner banner(QStringLiteral("exclamationmark.triangle"), QStringLiteral("No messages imported yet"),
                          withTitle ? std::optional<QString>(QStringLiteral("Import")) : std::nullopt, action);
        banner.show();
        QCOMPARE(banner.actionButton() != nullptr, shown);
        QCOMPARE(banner.findChild<QLabel *>(QStringLiteral("infoBannerMessage"))->text(),
                 QStringLiteral("No messages imported yet"));
        if (shown) {
            QCOMPARE(banner.actionButton()->text(), QStringLiteral("Import"));
            QCOMPARE(banner.accessibleName(), QStringLiteral("No messages imported yet, Import"));
            QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
            QCOMPARE(pressed, 1);
        } else {
            QCOMPARE(banner.accessibleName(), QStringLiteral("No messages imported yet"));
        }
    }

    void infoBannerActionCanComeLater()
    {
        InfoBanner banner(QStringLiteral("brain"), QStringLiteral("The knowledge graph is empty"));
        banner.show();
        QVERIFY(!banner.actionButton());
        bool pressed = false;
        banner.setAction(QStringLiteral("Analyze"));
        QVERIFY(!banner.actionButton());
        banner.setOnAction([&pressed] { pressed = true; });
        QVERIFY(banner.actionButton());
        QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
        QVERIFY(pressed);
    }
};

QTEST_MAIN(TestToast)
#include "tst_toast.moc"
