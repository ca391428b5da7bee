#include "bridge/JSONCodingError.h"
#include "bridge/ProcessLaunchError.h"
#include "bridge/RPCClientError.h"
#include "ui/CollapsibleSection.h"
#include "ui/EmptyStateView.h"
#include "ui/FormRow.h"
#include "ui/Labels.h"
#include "ui/ProgressRow.h"
#include "ui/SectionHeader.h"
#include "ui/StatusLine.h"
#include "ui/TagChip.h"
#include "ui/TagRow.h"
#include "ui/core/ErrorText.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;

using Thrower = std::function<void()>;
Q_DECLARE_METATYPE(Thrower)

class TestWidgetKit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusLineClearsAfterItsTime()
    {
        StatusLine line;
        QSignalSpy changes(&line, &StatusLine::messageChanged);
        QVERIFY(line.isHidden());

        constexpr int duration = 600;
        QElapsedTimer clock;
        line.showMessage(u"Exported!"_s, duration);
        QVERIFY(!line.isHidden());
        QCOMPARE(line.message(), u"Exported!"_s);
        QTest::qWait(duration / 2);

        // A newer text replaces the old one and starts the time again.
        line.showMessage(u"Copied!"_s, duration);
        clock.start();
        QTest::qWait(duration * 2 / 3);
        if (clock.elapsed() < duration) // the first text's time has run out, the second's has not
            QCOMPARE(line.message(), u"Copied!"_s);
        QTRY_COMPARE_WITH_TIMEOUT(line.message(), QString(), 5000);
        QVERIFY(clock.elapsed() >= duration - 20);
        QVERIFY(line.isHidden());
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes.at(2).at(0).toString(), QString());
    }

    void statusLineWithoutDurationStaysUntilCleared()
    {
        StatusLine line;
        line.showMessage(u"Saving…"_s, 0);
        QVERIFY(!line.isClearPending());
        line.showMessage(u"Saved"_s, 50);
        QVERIFY(line.isClearPending());
        line.showMessage(u"Failed"_s, 0); // a lasting text cancels the pending clear
        QTest::qWait(150);
        QCOMPARE(line.message(), u"Failed"_s);
        line.showMessage(u"Again"_s, 50);
        line.clearMessage();
        QVERIFY(!line.isClearPending());
        QVERIFY(line.isHidden());
    }

    void collapsibleSectionTogglesAndReportsItsState()
    {
        CollapsibleSection section(u"Production notes"_s);
        auto *content = new QLabel(u"Tempo 92"_s);
        section.setContent(content);
        section.show();
        QSignalSpy spy(&section, &CollapsibleSection::expandedChanged);

        QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(section.toggleButton());
        QVERIFY(toggle);
        QCOMPARE(toggle->role(), QAccessible::Button);
        QCOMPARE(toggle->text(QAccessible::Name), u"Production notes"_s);
        auto state = [toggle] { return toggle->state(); };
        QVERIFY(state().expandable);
        QVERIFY(state().collapsed && !state().expanded && !state().checked);
        QVERIFY(!content->isVisible());

        QTest::mouseClick(section.toggleButton(), Qt::LeftButton);
        QVERIFY(section.isExpanded());
        QVERIFY(content->isVisible());
        QVERIFY(state().expanded && !state().collapsed && state().checked);
        QCOMPARE(section.toggleButton()->arrowType(), Qt::DownArrow);

        // An assistive technology's toggle action collapses it again.
        QAccessibleActionInterface *actions = toggle->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!section.isExpanded());
        QVERIFY(!content->isVisible());
        QVERIFY(state().collapsed);

        section.setExpanded(false); // no change, no signal
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(1).at(0).toBool(), false);

        // Content given later follows the state.
        section.setExpanded(true);
        auto *other = new QLabel(u"Key D minor"_s);
        section.setContent(other);
        QVERIFY(other->isVisible());
    }

    void tagRowWrapsItsChips()
    {
        TagRow row;
        const QStringList tags{u"love"_s,      u"summer nights"_s, u"heartbreak"_s,
                               u"road trip"_s, u"friends"_s,       u"late calls"_s};
        row.setTags(tags);
        QCOMPARE(row.tags(), tags);
        QCOMPARE(row.chips().size(), tags.size());

        const int wide = row.sizeHint().width() + 50;
        QVERIFY(row.heightForWidth(wide) < row.heightForWidth(wide / 3));
        row.resize(wide / 3, row.heightForWidth(wide / 3));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QSet<int> rows;
        for (TagChip *chip : row.chips()) {
            rows.insert(chip->geometry().top());
            QVERIFY(chip->geometry().right() < row.width() || chip->geometry().left() == 0);
        }
        QVERIFY(rows.size() > 1);
    }

    void tagRowAsksForRemovalAndKeepsSelection()
    {
        TagRow row;
        row.setRemovable(true);
        row.setSelectable(true);
        row.setTags({u"love"_s, u"rain"_s, u"city"_s});
        row.show();
        QSignalSpy removals(&row, &TagRow::removeRequested);
        QSignalSpy selections(&row, &TagRow::selectionChanged);
        // The owner removes the tag from inside the signal, which deletes the chip that sent it.
        connect(&row, &TagRow::removeRequested, &row, [&row](const QString &tag) {
            QStringList rest = row.tags();
            rest.removeAll(tag);
            row.setTags(rest);
        });

        TagChip *rain = row.chip(u"rain"_s);
        QVERIFY(rain->removeButton()->isVisibleTo(rain));
        QCOMPARE(rain->removeButton()->accessibleName(), u"Remove rain"_s);
        QTest::mouseClick(row.chip(u"city"_s), Qt::LeftButton);
        QCOMPARE(row.selectedTags(), QStringList{u"city"_s});
        QCOMPARE(selections.size(), 1);
        QCOMPARE(row.chip(u"city"_s)->accessibleDescription(), u"Selected"_s);

        QTest::mouseClick(rain->removeButton(), Qt::LeftButton);
        QCOMPARE(removals.size(), 1);
        QCOMPARE(removals.at(0).at(0).toString(), u"rain"_s);
        QCOMPARE(row.tags(), (QStringList{u"love"_s, u"city"_s}));
        QCOMPARE(row.selectedTags(), QStringList{u"city"_s}); // survives the new list
        QCOMPARE(selections.size(), 1);

        // The keyboard: Delete asks for removal, Space toggles the selection.
        TagChip *love = row.chip(u"love"_s);
        QTest::keyClick(love, Qt::Key_Space);
        QCOMPARE(row.selectedTags(), (QStringList{u"love"_s, u"city"_s}));
        QTest::keyClick(love, Qt::Key_Delete);
        QCOMPARE(removals.size(), 2);
        QTRY_COMPARE(row.findChildren<TagChip *>().size(), 1);
    }

    void unselectableChipsOnlyReportClicks()
    {
        TagChip chip(u"blues"_s);
        QSignalSpy clicks(&chip, &TagChip::clicked);
        QTest::mouseClick(&chip, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
        QVERIFY(!chip.isSelected());
        QVERIFY(chip.removeButton()->isHidden());
        QCOMPARE(chip.accessibleName(), u"blues"_s);
    }

    void wrappedLabelsKeepTheirHeight()
    {
        QLabel *label = Labels::make(u"Short"_s, TextStyle::Body);
        std::unique_ptr<QLabel> owner(label);
        Labels::fitWrapped(label, 120);
        const int oneLine = label->minimumHeight();
        QVERIFY(oneLine > 0);
        Labels::setWrappedText(label, u"A much longer explanation that needs several lines at this width"_s);
        QVERIFY(label->minimumHeight() >= 3 * oneLine);
        QCOMPARE(label->minimumHeight(), label->heightForWidth(120));
        Labels::setWrappedText(label, u"Short"_s);
        QCOMPARE(label->minimumHeight(), oneLine);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void piecesCarryTheirTextsAndActions()
    {
        // Form row: the label names its field.
        auto *field = new QLineEdit;
        FormRow form(u"Title"_s, field);
        QCOMPARE(form.label()->buddy(), field);
        QCOMPARE(field->accessibleName(), u"Title"_s);
        QCOMPARE(field->parentWidget(), &form);

        // Empty state: the button appears with its text and reports the click.
        EmptyStateView empty(u"music.note.list"_s, u"No Songs Yet"_s, u"Generate your first song."_s);
        empty.show();
        QCOMPARE(empty.accessibleName(), u"No Songs Yet"_s);
        QCOMPARE(empty.accessibleDescription(), u"Generate your first song."_s);
        QVERIFY(!empty.actionButton()->isVisible());
        empty.setActionText(u"Explore"_s);
        QVERIFY(empty.actionButton()->isVisible());
        QSignalSpy action(&empty, &EmptyStateView::actionTriggered);
        QTest::mouseClick(empty.actionButton(), Qt::LeftButton);
        QCOMPARE(action.size(), 1);

        // Section header.
        SectionHeader header(u"Getting Started"_s, u"sparkles"_s, TextStyle::Title2);
        QCOMPARE(header.titleLabel()->text(), u"Getting Started"_s);
        QVERIFY(header.findChild<QWidget *>(u"sectionHeaderSymbol"_s));
        QVERIFY(!SectionHeader(u"Plain"_s).findChild<QWidget *>(u"sectionHeaderSymbol"_s));
    }

    void progressRowClampsAndCancels_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("value");
        QTest::newRow("middle") << 0.25 << 250;
        QTest::newRow("below") << -1.0 << 0;
        QTest::newRow("above") << 7.0 << 1000;
        QTest::newRow("not a number") << std::nan("") << 0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0;
    }

    void progressRowClampsAndCancels()
    {
        QFETCH(double, fraction);
        QFETCH(int, value);
        ProgressRow row;
        row.show();
        row.setProgress(fraction);
        QCOMPARE(row.bar()->value(), value);
        QVERIFY(!row.cancelButton()->isVisible());
        row.setCancellable(true);
        QVERIFY(row.cancelButton()->isVisible());
        QCOMPARE(row.cancelButton()->accessibleName(), u"Cancel"_s);
        QSignalSpy cancel(&row, &ProgressRow::cancelRequested);
        QTest::mouseClick(row.cancelButton(), Qt::LeftButton);
        QCOMPARE(cancel.size(), 1);
        row.setBusy(true);
        QCOMPARE(row.bar()->maximum(), 0);
        row.setBusy(false);
        QCOMPARE(row.bar()->maximum(), 1000);
    }

    void errorTextForEveryKind_data()
    {
        QTest::addColumn<Thrower>("thrower");
        QTest::addColumn<QString>("text");
        QTest::newRow("time-out") << Thrower([] { throw RPCClientError::timeout(); })
                                  << u"Backend request timed out."_s;
        QTest::newRow("not running") << Thrower([] { throw RPCClientError::processNotRunning(); })
                                     << u"Python backend is not running."_s;
        QTest::newRow("invalid response")
            << Thrower([] { throw RPCClientError::invalidResponse(); }) << u"Invalid response from backend."_s;
        QTest::newRow("pipe") << Thrower([] { throw RPCClientError::pipeWriteFailure(u"Broken pipe"_s); })
                              << u"Failed to write to backend pipe: Broken pipe"_s;
        QTest::newRow("server error") << Thrower([] {
            throw RPCClientError::serverError(RPCErrorPayload{-32000, u"Unknown provider"_s, std::nullopt});
        }) << u"Server error (-32000): Unknown provider"_s;
        QTest::newRow("record not read") << Thrower([] {
            throw JSONCodingError(JSONCodingError::Kind::KeyNotFound, u"title"_s);
        }) << u"The data couldn’t be read because it isn’t in the correct format."_s;
        QTest::newRow("value not written")
            << Thrower([] { throw JSONCodingError(JSONCodingError::Kind::InvalidValue, u"nan"_s); })
            << u"The data couldn’t be written because it isn’t in the correct format."_s;
        QTest::newRow("launch") << Thrower([] { throw ProcessLaunchError(u"No such file or directory"_s); })
                                << u"No such file or directory"_s;
        QTest::newRow("standard") << Thrower([] { throw std::runtime_error("disk full"); }) << u"disk full"_s;
        QTest::newRow("standard, no message")
            << Thrower([] { throw std::runtime_error(""); }) << ErrorText::unknownFailure();
        QTest::newRow("unknown") << Thrower([] { throw 42; }) << ErrorText::unknownFailure();
    }

    void errorTextForEveryKind()
    {
        QFETCH(Thrower, thrower);
        QFETCH(QString, text);
        try {
            thrower();
            QFAIL("nothing thrown");
        } catch (...) {
            QCOMPARE(ErrorText::describe(std::current_exception()), text);
        }
        try {
            thrower();
        } catch (const std::exception &error) {
            QCOMPARE(ErrorText::describe(error), text);
        } catch (...) { }
        QCOMPARE(ErrorText::describe(std::exception_ptr()), ErrorText::unknownFailure());
    }
};

QTEST_MAIN(TestWidgetKit)
#include "tst_widgetkit.moc"
