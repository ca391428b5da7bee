/*
 * Tests the shared widget kit. Accessibility is checked for menu buttons and collapsible sections,
 * and outside text must show literally in tooltips, eliding labels and buttons. Further tests
 * cover timed status lines, tag rows and chips, label sizing against width, mnemonic escaping,
 * contrast ratios and prominent buttons, the keyboard focus ring, progress rows and the text for
 * each error kind. Many checks show a real window and measure what is drawn by grabbing widgets
 * into images; timed and deferred behaviour is watched through timers and QTRY macros. Thrower is
 * registered as a metatype so that throwing callables can be rows of test data.
 */
#include "bridge/JSONCodingError.h"
#include "bridge/ProcessLaunchError.h"
#include "bridge/RPCClientError.h"
#include "ui/ButtonStyles.h"
#include "ui/CollapsibleSection.h"
#include "ui/Color.h"
#include "ui/ElidedLabel.h"
#include "ui/ElidingButton.h"
#include "ui/EmptyStateView.h"
#include "ui/FocusRing.h"
#include "ui/FormRow.h"
#include "ui/InfoBanner.h"
#include "ui/Labels.h"
#include "ui/ProgressRow.h"
#include "ui/Mnemonic.h"
#include "ui/PaneScrollArea.h"
#include "ui/SectionHeader.h"
#include "ui/StatusLine.h"
#include "ui/SymbolLabel.h"
#include "ui/TagChip.h"
#include "ui/TagRow.h"
#include "ui/core/ErrorText.h"
#include "ui/core/ToolTipText.h"
#include "ui/MenuButtonAccessible.h"
#include "support/WidgetFinders.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QImage>
#include <QMap>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QMenu>
#include <QTimer>
#include <cmath>
#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;

using Thrower = std::function<void()>;
// Registering std::function as a metatype lets it be a QTest data column fetched with QFETCH.
Q_DECLARE_METATYPE(Thrower)

namespace {

// The most common colour of an image (the background of a button).
QColor mostCommonColour(const QImage &image)
{
    // Counts every pixel's colour. Iteration is in ascending QRgb order and only a strictly larger
    // count replaces the best, so ties go to the lowest value. An empty image gives black.
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

// The contrast of a button's text as drawn: the pixels that its text changes, each against the
// same pixel drawn without the text; the strongest of them is where the text is fully inked.
qreal drawnTextContrast(QAbstractButton *button)
{
    // Both grabs are converted to RGB32 so pixels compare by colour value alone.
    const QImage with = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString text = button->text();
    // The text is cleared only for the second grab and then put back, leaving the button as it
    // was.
    button->setText(QString());
    const QImage without = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    button->setText(text);
    // Starts at 1.0, the ratio of a colour with itself, which is the result when the text changes
    // no pixel.
    qreal best = 1.0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y))
                best = std::max(best, Color::contrastRatio(with.pixelColor(x, y), without.pixelColor(x, y)));
        }
    }
    return best;
}

} // namespace

class TestWidgetKit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A button that opens a menu opens it from assistive technology as by mouse: both Press and
    // ShowMenu, after the action's call has returned (the caller is not held while it is open).
    void menuButtonsOpenFromTheAccessibilityAction_data()
    {
        QTest::addColumn<QString>("action");
        // Press and ShowMenu must both open the menu.
        QTest::newRow("Press") << QAccessibleActionInterface::pressAction();
        QTest::newRow("ShowMenu") << QAccessibleActionInterface::showMenuAction();
    }

    void menuButtonsOpenFromTheAccessibilityAction()
    {
        QFETCH(QString, action);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *button = new QToolButton(&window);
        button->setText(u"Export"_s);
        button->setAccessibleName(u"Export song"_s);
        // InstantPopup makes the whole button open the menu, so a press opens it too.
        button->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(button);
        menu->addAction(u"Plain Text"_s);
        button->setMenu(menu);
        MenuButtonAccessible::expose(button);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(iface->role(), QAccessible::ButtonMenu);
        QCOMPARE(iface->text(QAccessible::Name), u"Export song"_s);
        QVERIFY(iface->state().hasPopup);
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(action));
        bool opened = false;
        // Polls every 10 ms and closes the menu as soon as it is visible, so its event loop ends
        // and the test can go on.
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, menu, [&] {
            if (menu->isVisible()) {
                opened = true;
                menu->close();
            }
        });
        closer.start();
        actions->doAction(action);
        // Still false right after doAction: the menu opens later from the event loop, after the
        // action's call has returned.
        QVERIFY(!opened);
        QTRY_VERIFY(opened);
        // The tree of the window reaches the button's interface.
        QVERIFY(QAccessible::queryAccessibleInterface(&window)->indexOfChild(iface) >= 0);
    }

    // Outside text in a tooltip shows as written: nothing is rendered as markup, line breaks stay.
    void toolTipTextShowsAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("link and image") << TestKit::hostileText();
        QTest::newRow("bold") << u"<b>x</b>"_s;
        QTest::newRow("entity") << u"Tom &amp; Jerry &lt;3"_s;
        QTest::newRow("two lines") << u"Tag: <i>a</i>\nTap to filter by this tag"_s;
        QTest::newRow("plain") << u"R&B, Soul"_s;
    }

    void toolTipTextShowsAsWritten()
    {
        QFETCH(QString, text);
        // The output of ToolTipText::plain, once shown as a tooltip, must read exactly as the
        // input; an empty input stays empty.
        QCOMPARE(TestKit::shownToolTip(ToolTipText::plain(text)), text);
        QCOMPARE(ToolTipText::plain(QString()), QString());
    }

    // The eliding labels and buttons (queue job names and progress, recipe chips, the graph's
    // action buttons) offer the whole outside text in their tooltip, shown as written.
    void elidedOutsideTextsTipAsWritten_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("ElidedLabel") << 0;
        QTest::newRow("ElidedLabel cut in the middle") << 1;
        QTest::newRow("ElidingButton") << 2;
    }

    void elidedOutsideTextsTipAsWritten()
    {
        QFETCH(int, kind);
        // The long tail forces elision in the 160-pixel window, so the tooltip carries the whole
        // text.
        const QString text = u"Write Song About "_s + TestKit::hostileText() + u" and a long tail of words"_s;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *widget = nullptr;
        if (kind == 0)
            widget = new ElidedLabel(text);
        else if (kind == 1) {
            auto *label = new ElidedLabel(text);
            label->setElideMode(Qt::ElideMiddle);
            widget = label;
        }
        else
            widget = new ElidingButton(text);
        layout->addWidget(widget);
        window.setFixedWidth(160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets pending layout and resize events run, so the widget knows its text is cut before
        // the tooltip is asked for.
        QTest::qWait(0);
        // A synthetic help event at 4,4 inside the widget, as if the pointer rested there.
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), widget->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(widget, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(TestKit::shownToolTip(QToolTip::text()), text);
        QToolTip::hideText();
    }

    void statusLineClearsAfterItsTime()
    {
        StatusLine line;
        QSignalSpy changes(&line, &StatusLine::messageChanged);
        QVERIFY(line.isHidden());

        // Timeline: the first text at 0 ms, the second at about 300 ms; a check at about 700 ms
        // falls after the first's 600 ms but before the second's clear at about 900 ms.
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
        // Guarded by the clock because on a slow machine the second text's time may already have
        // run out before the check.
        if (clock.elapsed() < duration) // the first text's time has run out, the second's has not
            QCOMPARE(line.message(), u"Copied!"_s);
        QTRY_COMPARE_WITH_TIMEOUT(line.message(), QString(), 5000);
        // The clear came no sooner than one duration after the second text, allowing 20 ms slack.
        QVERIFY(clock.elapsed() >= duration - 20);
        QVERIFY(line.isHidden());
        // Three changes: Exported, Copied, then the empty text when it clears.
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes.at(2).at(0).toString(), QString());
    }

    void statusLineWithoutDurationStaysUntilCleared()
    {
        StatusLine line;
        line.showMessage(u"Saving…"_s, 0);
        // A duration of 0 schedules no clear at all.
        QVERIFY(!line.isClearPending());
        line.showMessage(u"Saved"_s, 50);
        QVERIFY(line.isClearPending());
        line.showMessage(u"Failed"_s, 0); // a lasting text cancels the pending clear
        QTest::qWait(150);
        QCOMPARE(line.message(), u"Failed"_s);
        line.showMessage(u"Again"_s, 50);
        // clearMessage also drops the pending clear and hides the line.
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
        // The spy starts after setup, so only the toggles below are counted.
        QSignalSpy spy(&section, &CollapsibleSection::expandedChanged);

        QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(section.toggleButton());
        QVERIFY(toggle);
        QCOMPARE(toggle->role(), QAccessible::Button);
        QCOMPARE(toggle->text(QAccessible::Name), u"Production notes"_s);
        auto state = [toggle] { return toggle->state(); };
        QVERIFY(state().expandable);
        // It starts collapsed, and the accessible checked state mirrors expanded.
        QVERIFY(state().collapsed && !state().expanded && !state().checked);
        QVERIFY(!content->isVisible());

        QTest::mouseClick(section.toggleButton(), Qt::LeftButton);
        QVERIFY(section.isExpanded());
        QVERIFY(content->isVisible());
        QVERIFY(state().expanded && !state().collapsed && state().checked);
        // The arrow points down while the section is open.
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
        // Content set while expanded is shown at once.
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

        // Fifty pixels wider than the hint fits every chip on one line. At a third of that width
        // the chips must wrap, so the height asked for grows.
        const int wide = row.sizeHint().width() + 50;
        QVERIFY(row.heightForWidth(wide) < row.heightForWidth(wide / 3));
        row.resize(wide / 3, row.heightForWidth(wide / 3));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QSet<int> rows;
        for (TagChip *chip : row.chips()) {
            rows.insert(chip->geometry().top());
            // Each chip either ends inside the row or starts a line of its own at x 0, the case of
            // a chip wider than the row.
            QVERIFY(chip->geometry().right() < row.width() || chip->geometry().left() == 0);
        }
        // More than one distinct top edge means the chips wrapped onto several lines.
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
        // Clicking the body of a selectable chip selects it and emits one selectionChanged.
        QTest::mouseClick(row.chip(u"city"_s), Qt::LeftButton);
        QCOMPARE(row.selectedTags(), QStringList{u"city"_s});
        QCOMPARE(selections.size(), 1);
        QCOMPARE(row.chip(u"city"_s)->accessibleDescription(), u"Selected"_s);

        QTest::mouseClick(rain->removeButton(), Qt::LeftButton);
        QCOMPARE(removals.size(), 1);
        QCOMPARE(removals.at(0).at(0).toString(), u"rain"_s);
        // The handler above has rebuilt the list without rain.
        QCOMPARE(row.tags(), (QStringList{u"love"_s, u"city"_s}));
        QCOMPARE(row.selectedTags(), QStringList{u"city"_s}); // survives the new list
        // Rebuilding the tags emits no selectionChanged, because the selection itself did not
        // change.
        QCOMPARE(selections.size(), 1);

        // The keyboard: Delete asks for removal, Space toggles the selection.
        TagChip *love = row.chip(u"love"_s);
        QTest::keyClick(love, Qt::Key_Space);
        // Selected tags come back in tag order, so love is listed before city.
        QCOMPARE(row.selectedTags(), (QStringList{u"love"_s, u"city"_s}));
        QTest::keyClick(love, Qt::Key_Delete);
        QCOMPARE(removals.size(), 2);
        // QTRY gives the removal time to finish after the key event; only city is left.
        QTRY_COMPARE(row.findChildren<TagChip *>().size(), 1);
    }

    void unselectableChipsOnlyReportClicks()
    {
        TagChip chip(u"blues"_s);
        QSignalSpy clicks(&chip, &TagChip::clicked);
        QTest::mouseClick(&chip, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
        QVERIFY(!chip.isSelected());
        // A chip that is not removable keeps its remove button hidden, and its accessible name is
        // just the tag.
        QVERIFY(chip.removeButton()->isHidden());
        QCOMPARE(chip.accessibleName(), u"blues"_s);
    }

    // Cut only when it does not fit, at the end or in the middle, with "…"; the whole text
    // stays the label's text, what a screen reader reads and, while cut, the tooltip.
    void elidedLabelsCutWhereAsked_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("roomy");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("ends");
        const QString number = u"+15551234567"_s;
        const QString path = u"/home/sam/lyrantis-agent/src/lyrantis/mcp_server.py"_s;
        // A roomy row sizes the label to exactly its size hint. The other rows use two thirds of
        // it, so the text must be cut.
        QTest::newRow("fits") << int(Qt::ElideRight) << path << true << path << path;
        QTest::newRow("end") << int(Qt::ElideRight) << path << false << u"/home"_s << u"…"_s;
        QTest::newRow("middle") << int(Qt::ElideMiddle) << path << false << u"/ho"_s << u".py"_s;
        QTest::newRow("number in the middle") << int(Qt::ElideMiddle) << number << false << u"+1"_s << u"567"_s;
    }

    void elidedLabelsCutWhereAsked()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(bool, roomy);
        QFETCH(QString, starts);
        QFETCH(QString, ends);
        ElidedLabel label(text);
        label.setElideMode(Qt::TextElideMode(mode));
        // A floor of 0 lets the label shrink to two thirds of its width, whatever the text.
        label.setMinimumCharacters(0);
        const int whole = label.sizeHint().width();
        label.resize(roomy ? whole : whole * 2 / 3, label.sizeHint().height());
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        const QString shown = label.shownText();
        QVERIFY2(shown.startsWith(starts) && shown.endsWith(ends), qPrintable(shown));
        // The cut text must fit inside the contents width.
        QVERIFY(label.fontMetrics().horizontalAdvance(shown) <= label.contentsRect().width());
        QCOMPARE(shown == text, roomy);
        if (!roomy)
            QVERIFY2(shown.contains(u"…"_s), qPrintable(shown));
        QCOMPARE(label.text(), text);
        QCOMPARE(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Name), text);
        // The tooltip is set only while the text is cut, and it holds the plain form of the whole
        // text.
        QCOMPARE(label.toolTip(), roomy ? QString() : ToolTipText::plain(text));
        if (!roomy)
            QCOMPARE(TestKit::shownToolTip(label.toolTip()), text);

        // A new text that fits drops the tooltip.
        label.setText(u"Short"_s);
        label.repaint();
        QCOMPARE(label.shownText(), u"Short"_s);
        QVERIFY(label.toolTip().isEmpty());
    }

    // It asks for its whole text and takes as little as its floor: some characters beside
    // "…", or nothing at all.
    void elidedLabelsKeepTheirFloor()
    {
        const QString text = u"Homesickness and the long road back"_s;
        ElidedLabel label(text);
        const QFontMetrics metrics = label.fontMetrics();
        // The size hint is wider than the bare text, so the whole text fits with room to spare.
        QVERIFY(label.sizeHint().width() > metrics.horizontalAdvance(text));
        // The default floor keeps at least one character beside the ellipsis, measured with the
        // digit 0.
        const int one = label.minimumSizeHint().width();
        QVERIFY(one >= metrics.horizontalAdvance(u"0…"_s));
        label.setMinimumCharacters(7);
        QVERIFY(label.minimumSizeHint().width() >= metrics.horizontalAdvance(u"0000000…"_s));
        QVERIFY(label.minimumSizeHint().width() > one);
        label.setMinimumCharacters(0);
        // A floor of 0 lets the label shrink to nothing.
        QCOMPARE(label.minimumSizeHint().width(), 0);
        // A text shorter than the floor asks for no more than itself.
        ElidedLabel shortLabel(u"ab"_s);
        shortLabel.setMinimumCharacters(7);
        // A text shorter than its floor asks for no more than its own width.
        QCOMPARE(shortLabel.minimumSizeHint().width(), shortLabel.sizeHint().width());
    }

    // A side pane never gets narrower than its content needs, as the content changes: the
    // layout it sits in follows.
    void paneFollowsItsContent()
    {
        QWidget window;
        auto *host = new QHBoxLayout(&window);
        host->setContentsMargins(0, 0, 0, 0);
        // 120 is the least width the pane keeps however small its content.
        auto *pane = new PaneScrollArea(120, &window);
        host->addWidget(pane);
        auto *content = new QWidget;
        auto *label = new QLabel(u"Short"_s, content);
        (new QVBoxLayout(content))->addWidget(label);
        pane->setWidget(content);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(host->minimumSize().width(), 120);
        label->setText(u"A row that needs a good deal more width than the least the pane keeps"_s);
        // A long row widens what the layout needs; going back to a short one lets it return to
        // 120.
        QTRY_VERIFY(host->minimumSize().width() > label->sizeHint().width());
        label->setText(u"Short"_s);
        QTRY_COMPARE(host->minimumSize().width(), 120);
    }

    void wrappedLabelsKeepTheirHeight()
    {
        QLabel *label = Labels::make(u"Short"_s, TextStyle::Body);
        // The label has no parent, so unique_ptr owns it and deletes it.
        std::unique_ptr<QLabel> owner(label);
        // After fitWrapped the minimum height follows heightForWidth at 120 pixels, rising and
        // falling as the text changes.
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
        // The row's label becomes the field's buddy and gives the field its accessible name, and
        // the row adopts the field.
        QCOMPARE(form.label()->buddy(), field);
        QCOMPARE(field->accessibleName(), u"Title"_s);
        QCOMPARE(field->parentWidget(), &form);

        // Empty state: the button appears with its text and reports the click.
        EmptyStateView empty(u"music.note.list"_s, u"No Songs Yet"_s, u"Generate your first song."_s);
        empty.show();
        QCOMPARE(empty.accessibleName(), u"No Songs Yet"_s);
        QCOMPARE(empty.accessibleDescription(), u"Generate your first song."_s);
        // The action button stays hidden until it is given a text.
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
        // Without a symbol name no symbol widget is created.
        QVERIFY(!SectionHeader(u"Plain"_s).findChild<QWidget *>(u"sectionHeaderSymbol"_s));
    }

    // Titles from data keep a visible "&" and mark no mnemonic: "R&B" is not "R_B" with Alt+B.
    void kitButtonsShowAmpersands()
    {
        const QString title = u"Analyze & Build R&B"_s;
        // The same title with ampersands goes into three kinds of kit buttons. The loop then
        // checks that each button shows it unchanged and that none marks a mnemonic.
        InfoBanner banner(u"brain"_s, u"The knowledge graph is empty"_s, title, [] { });
        EmptyStateView empty(u"music.note.list"_s, u"No Songs Yet"_s, QString());
        empty.setActionText(title);
        CollapsibleSection section(title);
        QCOMPARE(section.title(), title);
        for (QAbstractButton *button :
             std::initializer_list<QAbstractButton *>{banner.actionButton(), empty.actionButton(), section.toggleButton()}) {
            // The stored text is escaped: displayed gives back the title, no mnemonic is marked,
            // QKeySequence finds none, and the accessible name is the title itself.
            QCOMPARE(Mnemonic::displayed(button->text()), title);
            QVERIFY2(!Mnemonic::marksMnemonic(button->text()), qPrintable(button->text()));
            QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
            QCOMPARE(accessible->text(QAccessible::Name), title);
        }
    }

    void mnemonicTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("marks");
        QTest::newRow("plain") << u"Save"_s << u"Save"_s << false;
        QTest::newRow("marked") << u"&Save"_s << u"Save"_s << true;
        // An ampersand before a blank still marks: the ampersand is dropped and the two spaces are
        // left.
        QTest::newRow("before a blank") << u"Analyze & Build"_s << u"Analyze  Build"_s << true;
        // A doubled ampersand is a literal one and marks nothing.
        QTest::newRow("escaped") << u"R&&B"_s << u"R&B"_s << false;
        QTest::newRow("escaped, then marked") << u"R&&B &Soul"_s << u"R&B Soul"_s << true;
        // A trailing ampersand has nothing to mark and is shown as is.
        QTest::newRow("trailing") << u"Rock &"_s << u"Rock &"_s << false;
    }

    void mnemonicTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, marks);
        QCOMPARE(Mnemonic::displayed(text), shown);
        QCOMPARE(Mnemonic::marksMnemonic(text), marks);
        // Escaping marks nothing, and it keeps every character of the text when shown.
        QCOMPARE(Mnemonic::marksMnemonic(Mnemonic::escaped(text)), false);
        QCOMPARE(Mnemonic::displayed(Mnemonic::escaped(text)), text);
    }

    void contrastRatios_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<qreal>("ratio");
        // Ratios follow the usual relative-luminance formula: black on white is the maximum of 21,
        // and identical colours give 1.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same") << QColor(0x7C, 0x3A, 0xED) << QColor(0x7C, 0x3A, 0xED) << 1.0;
        QTest::newRow("white on the light highlight") << QColor(Qt::white) << QColor(0x6F, 0xBA, 0xE9) << 2.13;
        QTest::newRow("white on the brand accent") << QColor(Qt::white) << Color::brandAccent() << 5.70;
    }

    void contrastRatios()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(qreal, ratio);
        // Allows 0.01 of slack for the rounded expected values; the ratio is checked in both
        // orders.
        QVERIFY2(qAbs(Color::contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(Color::contrastRatio(a, b))));
        QCOMPARE(Color::contrastRatio(a, b), Color::contrastRatio(b, a));
    }

    // A prominent button is filled with its tint and its text reads at 4.5:1 or more as drawn,
    // also on a light tint; disabled, it no longer looks like the enabled one.
    void prominentButtons_data()
    {
        QTest::addColumn<QColor>("tint");
        QTest::newRow("brand accent") << Color::brandAccent();
        QTest::newRow("light highlight") << QColor(0x6F, 0xBA, 0xE9);
        QTest::newRow("red") << Color::red();
        QTest::newRow("green") << Color::green();
        QTest::newRow("orange") << Color::orange();
    }

    void prominentButtons()
    {
        QFETCH(QColor, tint);
        QWidget window;
        auto *button = new QPushButton(u"Save Settings"_s, &window);
        ButtonStyles::makeProminent(button, tint);
        button->resize(button->sizeHint());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QColor fill = mostCommonColour(button->grab().toImage());
        // The fill keeps the tint's hue within 3 degrees, and the drawn background is within 1.2
        // contrast of that fill. The brand accent is used unchanged.
        QVERIFY(qAbs(ButtonStyles::prominentFill(tint).hue() - tint.hue()) <= 3);
        QVERIFY2(Color::contrastRatio(fill, ButtonStyles::prominentFill(tint)) < 1.2, qPrintable(fill.name()));
        if (tint == Color::brandAccent())
            QCOMPARE(ButtonStyles::prominentFill(tint), tint);
        // The text as drawn must reach 4.5:1 against its background on every tint, light ones
        // included.
        QVERIFY2(drawnTextContrast(button) >= 4.5, qPrintable(QString::number(drawnTextContrast(button))));

        button->setEnabled(false);
        const QColor disabledFill = mostCommonColour(button->grab().toImage());
        // Disabled, the fill differs from the enabled one by more than 1.5 and is low in
        // saturation, below 60 of 255.
        QVERIFY2(Color::contrastRatio(disabledFill, fill) > 1.5, qPrintable(disabledFill.name()));
        QVERIFY2(disabledFill.hslSaturation() < 60, qPrintable(disabledFill.name()));
        // Enabled again, it is prominent again.
        button->setEnabled(true);
        // Re-enabled, it draws the same fill as before.
        QCOMPARE(mostCommonColour(button->grab().toImage()), fill);
    }

    // Tab shows where the focus went with a ring around the widget; a click shows none.
    void focusRingFollowsTheKeyboard()
    {
        FocusRing::install();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new QPushButton(u"First"_s);
        auto *field = new QLineEdit;
        auto *second = new QPushButton(u"Second"_s);
        for (QWidget *widget : {static_cast<QWidget *>(first), static_cast<QWidget *>(field), static_cast<QWidget *>(second)})
            layout->addWidget(widget);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus given in code with OtherFocusReason shows no ring.
        first->setFocus(Qt::OtherFocusReason);
        QVERIFY(!FocusRing::ringedWidget());

        // Tab moves the focus and the ring together.
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(FocusRing::ringedWidget(), field);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(FocusRing::ringedWidget(), second);
        // Drawn round the widget, in the highlight colour, outside the widget's own area.
        QWidget *frame = FocusRing::ringWidget();
        QVERIFY(frame && frame->isVisible());
        // Both rectangles are in window coordinates; the ring contains the button and is larger
        // than it.
        const QRect around(frame->mapTo(&window, QPoint()), frame->size());
        const QRect button(second->mapTo(&window, QPoint()), second->size());
        QVERIFY(around.contains(button) && around != button);
        const QImage picture = window.grab().toImage();
        const QColor highlight = second->palette().color(QPalette::Active, QPalette::Highlight);
        int ringed = 0;
        // Samples the row one pixel inside the ring's top edge. More than half of those pixels
        // must be close to the highlight colour, within 1.3 contrast.
        for (int x = around.left(); x <= around.right(); ++x)
            ringed += Color::contrastRatio(picture.pixelColor(x, around.top() + 1), highlight) < 1.3 ? 1 : 0;
        QVERIFY2(ringed > around.width() / 2, qPrintable(QString::number(ringed)));

        QTest::keyClick(second, Qt::Key_Backtab);
        QCOMPARE(FocusRing::ringedWidget(), field);
        // A mouse click moves the focus but removes the ring.
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(!FocusRing::ringedWidget());

        // A widget filling its parent gets the ring along the inside of its edge.
        auto *pane = new QWidget;
        auto *paneLayout = new QVBoxLayout(pane);
        paneLayout->setContentsMargins(0, 0, 0, 0);
        auto *filling = new QPushButton(u"Fills its pane"_s);
        paneLayout->addWidget(filling);
        layout->addWidget(pane);
        QTRY_VERIFY(filling->isVisible());
        // TabFocusReason counts as keyboard focus even when it is set in code.
        filling->setFocus(Qt::TabFocusReason);
        QCOMPARE(FocusRing::ringedWidget(), filling);
        // With no room around it, the ring takes the button's own rectangle.
        QCOMPARE(FocusRing::ringWidget()->geometry(), filling->geometry());
        QVERIFY(FocusRing::ringWidget()->isVisible());
    }

    void symbolLabelLeadsWithItsSymbol()
    {
        SymbolLabel label(u"infinity"_s, u"Continuous mode active"_s);
        label.setFont(TextStyles::font(TextStyle::Caption));
        TextStyles::setTextColor(&label, QColor(0x00, 0x7A, 0xFF));
        label.resize(label.sizeHint());
        label.show();
        QLabel plain(u"Continuous mode active"_s);
        plain.setFont(label.font());
        // Room for the symbol and the whole text.
        QVERIFY(label.sizeHint().width() > plain.sizeHint().width() + label.fontMetrics().height());
        QCOMPARE(label.text(), u"Continuous mode active"_s);
        // The symbol is inked in the text's colour at the leading edge.
        const QImage image = label.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < label.fontMetrics().height(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The text colour is strong blue and weak red, so a blue-minus-red gap over 80 in
                // the first line-height of columns shows that the symbol is inked there.
                inked += pixel.blue() - pixel.red() > 80 ? 1 : 0;
            }
        }
        QVERIFY(inked > 5);
    }

    void progressRowClampsAndCancels_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("value");
        // The fraction maps onto a 0 to 1000 bar. Finite values outside 0 to 1 clamp to the ends,
        // and NaN and infinity give 0.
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
        // The cancel button stays hidden until the row is made cancellable.
        QVERIFY(!row.cancelButton()->isVisible());
        row.setCancellable(true);
        QVERIFY(row.cancelButton()->isVisible());
        QCOMPARE(row.cancelButton()->accessibleName(), u"Cancel"_s);
        QSignalSpy cancel(&row, &ProgressRow::cancelRequested);
        QTest::mouseClick(row.cancelButton(), Qt::LeftButton);
        QCOMPARE(cancel.size(), 1);
        row.setBusy(true);
        // A maximum of 0 makes the bar show busy without a value; setBusy(false) brings back the
        // 1000-step range.
        QCOMPARE(row.bar()->maximum(), 0);
        row.setBusy(false);
        QCOMPARE(row.bar()->maximum(), 1000);
    }

    void errorTextForEveryKind_data()
    {
        QTest::addColumn<Thrower>("thrower");
        QTest::addColumn<QString>("text");
        // Each row throws one kind of error and names the text that ErrorText::describe must give
        // for it.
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
        // A standard exception whose message is empty falls back to the unknown-failure text, as
        // does a thrown non-exception value.
        QTest::newRow("standard, no message")
            << Thrower([] { throw std::runtime_error(""); }) << ErrorText::unknownFailure();
        QTest::newRow("unknown") << Thrower([] { throw 42; }) << ErrorText::unknownFailure();
    }

    void errorTextForEveryKind()
    {
        QFETCH(Thrower, thrower);
        QFETCH(QString, text);
        // Each thrower is run twice: once described through std::current_exception, and once
        // through a std::exception reference. The second pass covers only the kinds that derive
        // from std::exception; a thrown int falls to the empty catch.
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
        // A null exception_ptr also gives the unknown-failure text.
        QCOMPARE(ErrorText::describe(std::exception_ptr()), ErrorText::unknownFailure());
    }
};

QTEST_MAIN(TestWidgetKit)
#include "tst_widgetkit.moc"
