#pragma once

// What every screen keeps, checked on the widgets as shown: an overlay covers no control or
// text; no button, menu item or tab marks a mnemonic; no text is cut while its room would hold
// it; every control is reached with Tab and has an accessible name; Tab goes in reading order and
// stops nowhere nameless; button texts read at 4.5:1; every window is named by its title; an
// action started by its keys leaves the focus on its control or where its next step is.
// Each check answers the widgets that fail it, each described by class, name and text.

#include "ui/Color.h"
#include "ui/Mnemonic.h"
#include "support/WidgetFinders.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

class ScreenAudit
{
public:
    ScreenAudit() = delete;

    struct Finding
    {
        QString check;
        QString widget;
        QString detail;

        QString toString() const { return check + u": "_s + widget + (detail.isEmpty() ? QString() : u" — "_s + detail); }
    };

    static constexpr qreal minimumContrast = 4.5;

    // "QPushButton 'Analyze & Build Graph' (analyzeButton)": the class, what it shows or is called, its object name.
    static QString describe(const QWidget *widget)
    {
        QString shown;
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            shown = button->text();
        else if (const auto *label = qobject_cast<const QLabel *>(widget))
            shown = label->text();
        else if (const auto *box = qobject_cast<const QGroupBox *>(widget))
            shown = box->title();
        if (shown.isEmpty())
            shown = widget->accessibleName();
        if (shown.isEmpty())
            shown = widget->toolTip();
        if (shown.size() > 80)
            shown = shown.left(77) + u"..."_s;
        QString text = QString::fromLatin1(widget->metaObject()->className());
        if (!shown.isEmpty())
            text += u" '"_s + shown.simplified() + u'\'';
        if (!widget->objectName().isEmpty())
            text += u" ("_s + widget->objectName() + u')';
        if (const QWidget *parent = widget->parentWidget(); parent && shown.isEmpty() && widget->objectName().isEmpty())
            text += u" in "_s + describe(parent);
        return text;
    }

    // The part of the widget that its ancestors up to `top` let show, in top's coordinates.
    static QRect shownRect(const QWidget *widget, const QWidget *top)
    {
        QRect area(widget->mapTo(top, QPoint()), widget->size());
        for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
            area &= QRect(parent->mapTo(top, QPoint()), parent->size());
            if (parent == top)
                break;
        }
        return area;
    }

    // A control the user works with (buttons, fields, pickers, sliders, lists, tab bars, a
    // checkable group, a label with links, a web view), not an inner part of another one.
    static bool isControl(const QWidget *widget)
    {
        if (isInnerPart(widget))
            return false;
        if (qobject_cast<const QScrollBar *>(widget) || qobject_cast<const QHeaderView *>(widget))
            return false;
        if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
            || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
            || qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QTextEdit *>(widget)
            || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractItemView *>(widget)
            || qobject_cast<const QTabBar *>(widget) || widget->inherits("QWebEngineView"))
            return true;
        if (const auto *box = qobject_cast<const QGroupBox *>(widget))
            return box->isCheckable();
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            return label->text().contains(u"<a "_s) && label->textFormat() != Qt::PlainText;
        return false;
    }

    // Texts the user reads: labels with text, and every control.
    static bool isTextOrControl(const QWidget *widget)
    {
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            return !label->text().isEmpty() && !isInnerPart(widget);
        return isControl(widget);
    }

    // 1. The overlay's rectangle meets no shown control or text of the screen.
    static QList<Finding> covered(const QWidget *overlay, const QWidget *screen)
    {
        QList<Finding> found;
        if (!overlay || !overlay->isVisible())
            return found;
        const QWidget *top = screen->window();
        const QRect over(overlay->mapTo(top, QPoint()), overlay->size());
        for (const QWidget *widget : shownWidgets(screen)) {
            if (!isTextOrControl(widget) || overlay->isAncestorOf(widget) || widget->isAncestorOf(overlay))
                continue;
            const QRect under = shownRect(widget, top) & over;
            if (!under.isEmpty())
                found.append({u"covered by the overlay"_s, describe(widget),
                              u"%1x%2 px under it"_s.arg(under.width()).arg(under.height())});
        }
        return found;
    }

    // 2. No button, menu item, tab or labelled group marks a mnemonic.
    static QList<Finding> mnemonics(const QWidget *screen)
    {
        QList<Finding> found;
        auto check = [&found](const QString &text, const QString &what) {
            if (Mnemonic::marksMnemonic(text))
                found.append({u"mnemonic"_s, what,
                              u"shows '%1' with Alt+%2"_s.arg(Mnemonic::displayed(text), mnemonicKey(text))});
        };
        QSet<const QMenu *> menus;
        for (const QWidget *widget : shownWidgets(screen)) {
            if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
                check(button->text(), describe(widget));
                if (const auto *push = qobject_cast<const QPushButton *>(widget); push && push->menu())
                    menus.insert(push->menu());
                if (const auto *tool = qobject_cast<const QToolButton *>(widget); tool && tool->menu())
                    menus.insert(tool->menu());
            } else if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
                for (int i = 0; i < tabs->count(); ++i)
                    check(tabs->tabText(i), describe(widget) + u", tab "_s + QString::number(i));
            } else if (const auto *box = qobject_cast<const QGroupBox *>(widget)) {
                check(box->title(), describe(widget));
            } else if (const auto *label = qobject_cast<const QLabel *>(widget); label && label->buddy()) {
                check(label->text(), describe(widget));
            }
            // A window's menu bar marks its menus on purpose.
            if (qobject_cast<const QMenuBar *>(widget))
                continue;
            for (const QAction *action : widget->actions())
                check(action->text(), describe(widget) + u", action '"_s + action->text() + u'\'');
        }
        for (const QMenu *menu : screen->findChildren<QMenu *>()) {
            if (!qobject_cast<const QMenuBar *>(menu->parentWidget()))
                menus.insert(menu);
        }
        for (const QMenu *menu : std::as_const(menus)) {
            for (const QAction *action : menu->actions())
                check(action->text(), u"menu item '"_s + action->text() + u"' of "_s + describe(menu));
        }
        return found;
    }

    // 3. No text is cut while its own room would hold it: a label or button narrower (or, wrapped,
    // shorter) than its text, an ellipsis where the whole text fits, a text past its box's edge.
    static QList<Finding> cutTexts(const QWidget *screen)
    {
        QList<Finding> found;
        for (const QWidget *widget : shownWidgets(screen)) {
            if (isInnerPart(widget))
                continue;
            if (const auto *label = qobject_cast<const QLabel *>(widget)) {
                if (label->text().isEmpty())
                    continue;
                const QString detail = labelCut(label);
                if (!detail.isEmpty())
                    found.append({u"cut text"_s, describe(widget), detail});
            } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
                if (button->text().isEmpty())
                    continue;
                const QSize needed = button->sizeHint();
                if (needed.width() > button->width() + 1)
                    found.append({u"cut text"_s, describe(widget),
                                  u"needs %1 px wide, has %2"_s.arg(needed.width()).arg(button->width())});
            } else {
                continue;
            }
            const QRect shown = clipRect(widget);
            if (shown != widget->rect())
                found.append({u"cut text"_s, describe(widget),
                              u"%1 of %2 px wide shown: past the edge of its box"_s.arg(shown.width())
                                  .arg(widget->width())});
        }
        return found;
    }

    // 4. Every shown, enabled control is reached with Tab from the window's first control (a
    // radio button through its group) and has an accessible name; so has every tab and the
    // first rows of every list. Walks the focus with real Tab presses, and with the same walk:
    // Tab goes in reading order (outOfReadingOrder) and every stop has a name (namelessStops).
    static QList<Finding> keyboard(QWidget *window, const QWidget *screen, QWidget *start)
    {
        QList<Finding> found;
        QList<QWidget *> controls;
        for (QWidget *widget : shownWidgets(screen)) {
            if (isControl(widget) && widget->isEnabled())
                controls.append(widget);
        }

        const QList<Stop> stops = tabWalk(window, start, &found);
        QSet<QWidget *> reached;
        for (const Stop &stop : stops)
            reached.insert(stop.widget);
        found += outOfReadingOrder(stops, screen);
        found += namelessStops(stops, screen);
        for (QWidget *control : std::as_const(controls)) {
            if (!isReached(control, reached))
                found.append({u"not reached with Tab"_s, describe(control), QString()});
            const QString name = accessibleName(control);
            if (name.trimmed().isEmpty())
                found.append({u"no accessible name"_s, describe(control), QString()});
            if (const auto *tabs = qobject_cast<const QTabBar *>(control)) {
                for (int i = 0; i < tabs->count(); ++i) {
                    if (tabs->isTabVisible(i) && tabs->accessibleTabName(i).isEmpty()
                        && Mnemonic::displayed(tabs->tabText(i)).trimmed().isEmpty())
                        found.append({u"no accessible name"_s, describe(control) + u", tab "_s + QString::number(i),
                                      QString()});
                }
            }
            if (const auto *view = qobject_cast<const QAbstractItemView *>(control); view && view->model()) {
                const int rows = std::min(view->model()->rowCount(view->rootIndex()), 20);
                for (int row = 0; row < rows; ++row) {
                    const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                    const QString text = index.data(Qt::AccessibleTextRole).toString().isEmpty()
                        ? index.data(Qt::DisplayRole).toString()
                        : index.data(Qt::AccessibleTextRole).toString();
                    if (text.trimmed().isEmpty()) {
                        found.append({u"no accessible name"_s, describe(control) + u", row "_s + QString::number(row),
                                      u"a screen reader reads an empty row"_s});
                        break;
                    }
                }
            }
        }
        return found;
    }

    // One place the focus stopped on a Tab walk: where the widget showed once it had the focus,
    // and where the stop before it showed at that moment (a scroll area may have moved it), in
    // window coordinates.
    struct Stop
    {
        QWidget *widget = nullptr;
        QRect place;
        QRect previousPlace;
    };

    // a. Tab visits the stops as they are read: top to bottom, left to right within a row, one
    // pane finished before the next one to its right. A stop wholly above the one before it
    // (and not in a column to its right), or wholly left of it on the same row, is a jump back.
    static QList<Finding> outOfReadingOrder(const QList<Stop> &stops, const QWidget *screen)
    {
        QList<Finding> found;
        constexpr int slack = 2;
        for (qsizetype i = 1; i < stops.size(); ++i) {
            const Stop &before = stops.at(i - 1);
            const Stop &now = stops.at(i);
            if (!inScreen(before.widget, screen) || !inScreen(now.widget, screen))
                continue;
            const QRect a = now.previousPlace;
            const QRect b = now.place;
            const bool above = b.bottom() < a.top() - slack;
            const bool sameRow = b.top() <= a.bottom() && a.top() <= b.bottom();
            const bool rightColumn = b.left() >= a.right() - slack;
            const bool leftOnRow = sameRow && b.right() <= a.left() + slack;
            if ((above && !rightColumn) || leftOnRow)
                found.append({u"out of reading order"_s, describe(now.widget),
                              u"Tab comes to it from %1, which sits %2 it"_s.arg(
                                  describe(before.widget), above ? u"below"_s : u"right of"_s)});
        }
        return found;
    }

    // b. Every widget Tab stops on has an accessible name, containers and scroll areas too (a
    // control's name is the keyboard check's; a piece of a control speaks for it).
    static QList<Finding> namelessStops(const QList<Stop> &stops, const QWidget *screen)
    {
        QList<Finding> found;
        QSet<QWidget *> seen;
        for (const Stop &stop : stops) {
            QWidget *widget = stop.widget;
            if (seen.contains(widget) || !inScreen(widget, screen) || isInnerPart(widget))
                continue;
            seen.insert(widget);
            if (isControl(widget) && widget->isVisible() && widget->isEnabled())
                continue;
            if (accessibleName(widget).trimmed().isEmpty())
                found.append({u"nameless focus stop"_s, describe(widget),
                              u"the focus lands on it and a screen reader reads no name"_s});
        }
        return found;
    }

    // c. Every top-level window the application lists to a screen reader is one of its widget
    // windows; each shown one has a window's role and is named by its title.
    static QList<Finding> windows()
    {
        QList<Finding> found;
        QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
        if (!application)
            return found;
        for (int i = 0; i < application->childCount(); ++i) {
            QAccessibleInterface *window = application->child(i);
            if (!window || !window->isValid())
                continue;
            auto *widget = qobject_cast<QWidget *>(window->object());
            if (!widget) {
                // The application's windows are widgets; any other is a frame of some engine's
                // that no one sees.
                const auto *handle = qobject_cast<const QWindow *>(window->object());
                const QString what = window->object() ? QString::fromLatin1(window->object()->metaObject()->className())
                        + u" '"_s + (handle ? handle->title() : QString()) + u'\''
                                                      : window->text(QAccessible::Name);
                found.append({u"stray window"_s, what, u"listed among the windows, never shown as one"_s});
                continue;
            }
            // A hidden window is a closed one, kept for reuse.
            if (!widget->isVisible())
                continue;
            const QString title = widget->windowTitle();
            const QString what = describe(widget);
            const QAccessible::Role role = window->role();
            if (role != QAccessible::Window && role != QAccessible::Dialog)
                found.append({u"window role"_s, what, u"exposed with role %1"_s.arg(int(role))});
            const QString name = window->text(QAccessible::Name);
            if (name.isEmpty() || name != title)
                found.append({u"window name"_s, what, u"named '%1', titled '%2'"_s.arg(name, title)});
        }
        return found;
    }

    // 5. The text of every shown, enabled button reads at 4.5:1 or more against what lies under it.
    static QList<Finding> contrast(QWidget *window, const QWidget *screen)
    {
        QList<Finding> found;
        for (QWidget *widget : shownWidgets(screen)) {
            auto *button = qobject_cast<QAbstractButton *>(widget);
            if (!button || !button->isEnabled() || button->text().isEmpty() || isInnerPart(widget))
                continue;
            const std::optional<qreal> ratio = drawnTextContrast(window, button);
            if (ratio && *ratio < minimumContrast)
                found.append({u"low contrast"_s, describe(widget), u"text at %1:1"_s.arg(*ratio, 0, 'f', 2)});
        }
        return found;
    }

    // The contrast of a button's text as drawn in its window: the pixels its text changes, each
    // against the same pixel drawn without the text; the strongest one is fully inked text.
    // None when the button draws no text of its own.
    static std::optional<qreal> drawnTextContrast(QWidget *window, QAbstractButton *button)
    {
        // In the window where it shows whole, with what lies under it; scrolled out of view, on
        // its own over its background.
        const QRect area = shownRect(button, window);
        const bool whole = area.size() == button->size();
        auto picture = [&] {
            return (whole ? window->grab(area) : button->grab()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage with = picture();
        const QString text = button->text();
        const QSignalBlocker quiet(button);
        button->setText(QString());
        const QImage without = picture();
        button->setText(text);
        if (with.size() != without.size())
            return std::nullopt;
        qreal best = 0;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (with.pixel(x, y) != without.pixel(x, y))
                    best = std::max(best, Color::contrastRatio(with.pixelColor(x, y), without.pixelColor(x, y)));
            }
        }
        return best > 0 ? std::optional<qreal>(best) : std::nullopt;
    }

    // d. An action started by its keys leaves the focus on its control or where its next step
    // is typed (`nextSteps`): `key` is pressed on `control`, and until `done` holds every place
    // the focus lands on in the control's window is noted. A control the action never meant
    // to focus (the next one in the chain, taking the focus from a control that went busy or
    // away) is a finding, and so is a focus left nowhere. Waits on `done`, never on time.
    static QList<Finding> focusAfterAction(QWidget *control, Qt::Key key, const std::function<bool()> &done,
                                           const QList<QWidget *> &nextSteps = {}, int timeoutMs = 10000)
    {
        QList<Finding> found;
        QWidget *window = control->window();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
        control->setFocus(Qt::TabFocusReason);
        if (QApplication::focusWidget() != control) {
            found.append({u"focus after an action"_s, describe(control), u"the control does not take the focus"_s});
            return found;
        }
        const QString action = describe(control) + u" by "_s + QKeySequence(key).toString();
        QList<QPointer<QWidget>> landed;
        QObject watch;
        QObject::connect(qApp, &QApplication::focusChanged, &watch,
                         [&landed](QWidget *, QWidget *now) { landed.append(now); });
        QTest::keyClick(control, key);
        if (!QTest::qWaitFor(done, timeoutMs))
            found.append({u"focus after an action"_s, action, u"the action did not finish"_s});
        QCoreApplication::sendPostedEvents();
        const auto expected = [&](const QWidget *widget) {
            return widget == control || control->isAncestorOf(widget) || widget->window() != window
                || std::any_of(nextSteps.cbegin(), nextSteps.cend(), [widget](const QWidget *step) {
                       return step == widget || step->isAncestorOf(widget);
                   });
        };
        QSet<const QWidget *> reported;
        for (const QPointer<QWidget> &widget : std::as_const(landed)) {
            if (!widget || expected(widget) || reported.contains(widget))
                continue;
            reported.insert(widget);
            found.append({u"focus moved after an action"_s, describe(widget),
                          action + u" moved the focus onto it"_s});
        }
        if (window->isActiveWindow() && !QApplication::focusWidget())
            found.append({u"focus moved after an action"_s, action, u"the focus is left nowhere"_s});
        return found;
    }

    // The accessible name a screen reader reads for the widget.
    static QString accessibleName(QWidget *widget)
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    }

private:
    // The shown widgets under root, root's own descendants only, also those scrolled out of
    // view (the user scrolls to them).
    static QList<QWidget *> shownWidgets(const QWidget *root)
    {
        QList<QWidget *> shown;
        for (QWidget *widget : root->findChildren<QWidget *>()) {
            if (!widget->isWindow() && widget->isVisible() && !widget->size().isEmpty())
                shown.append(widget);
        }
        return shown;
    }

    // A piece of another control: the field of a combo box or spin box, a tab bar's scroll
    // buttons, a line edit's clear button, the inside of a web view, a list's editors.
    static bool isInnerPart(const QWidget *widget)
    {
        for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
            if (qobject_cast<const QComboBox *>(parent) || qobject_cast<const QAbstractSpinBox *>(parent)
                || qobject_cast<const QTabBar *>(parent) || qobject_cast<const QLineEdit *>(parent)
                || parent->inherits("QWebEngineView"))
                return true;
            if (parent->isWindow())
                break;
        }
        return false;
    }

    static QString mnemonicKey(const QString &text)
    {
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != u'&')
                continue;
            if (text[i + 1] != u'&')
                return text[i + 1] == u' ' ? u"Space"_s : text.mid(i + 1, 1).toUpper();
            ++i;
        }
        return {};
    }

    // Why a label's text is cut, or nothing when it shows whole.
    static QString labelCut(const QLabel *label)
    {
        if (!label->pixmap().isNull())
            return {};
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + 1)
                return u"wrapped, needs %1 px high, has %2: its last lines are cut"_s.arg(needed).arg(label->height());
        } else {
            const QSize needed = label->sizeHint();
            if (needed.width() > label->width() + 1)
                return u"needs %1 px wide, has %2"_s.arg(needed.width()).arg(label->width());
            if (needed.height() > label->height() + 1)
                return u"needs %1 px high, has %2"_s.arg(needed.height()).arg(label->height());
        }
        // An ellipsis while the whole text (its tooltip or accessible name) would fit.
        const QString text = label->text();
        const qsizetype ellipsis = text.indexOf(QChar(0x2026));
        if (ellipsis >= 0) {
            const QString kept = text.left(ellipsis);
            for (const QString &whole : {TestKit::shownToolTip(label->toolTip()), label->accessibleName()}) {
                if (whole.size() > kept.size() && whole.startsWith(kept) && !whole.contains(QChar(0x2026))
                    && label->fontMetrics().horizontalAdvance(whole) <= label->contentsRect().width())
                    return u"elided though its width holds the whole text"_s;
            }
        }
        return {};
    }

    // The part of the widget its ancestors show (a scrolled area's viewport excepted, where the
    // rest is reached by scrolling), in its own coordinates.
    static QRect clipRect(const QWidget *widget)
    {
        QRect area = widget->rect();
        for (const QWidget *parent = widget->parentWidget(); parent && !parent->isWindow();
             parent = parent->parentWidget()) {
            if (qobject_cast<const QAbstractScrollArea *>(parent->parentWidget())
                && static_cast<const QAbstractScrollArea *>(parent->parentWidget())->viewport() == parent)
                break;
            area &= QRect(widget->mapFrom(parent, QPoint()), parent->size());
        }
        return area;
    }

    static bool isReached(QWidget *control, const QSet<QWidget *> &reached)
    {
        if (reached.contains(control))
            return true;
        // Focus that lands inside the control (a web view's page, a combo box's field) or on
        // the widget the control hands its focus to.
        for (QWidget *widget : reached) {
            if (control->isAncestorOf(widget) || widget == control->focusProxy())
                return true;
        }
        // Arrows move between the buttons of an exclusive group (radio buttons, segments); Tab
        // reaches the group through its checked one.
        if (auto *button = qobject_cast<QAbstractButton *>(control); button && button->isCheckable()) {
            const QButtonGroup *group = button->group();
            for (QWidget *widget : reached) {
                auto *other = qobject_cast<QAbstractButton *>(widget);
                if (!other)
                    continue;
                if (group && group->exclusive() && other->group() == group)
                    return true;
                if (!group && button->autoExclusive() && other->autoExclusive()
                    && other->parentWidget() == button->parentWidget())
                    return true;
            }
        }
        return false;
    }

    // Presses Tab from `start` until the focus comes back round; the stops it made, in order. A
    // widget that keeps the focus through Tab (a list moving between its cells aside) is
    // reported and left by moving the focus on.
    static QList<Stop> tabWalk(QWidget *window, QWidget *start, QList<Finding> *found)
    {
        QList<Stop> stops;
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
        start->setFocus(Qt::TabFocusReason);
        QWidget *first = QApplication::focusWidget();
        if (!first)
            return stops;
        QSet<QWidget *> reached{first};
        stops.append({first, placeOf(first), QRect()});
        int stayed = 0;
        int known = 0;
        for (int press = 0; press < 1000 && known < 50; ++press) {
            QWidget *focus = QApplication::focusWidget();
            if (!focus)
                break;
            if (isTypingTab(focus)) {
                found->append({u"keyboard trap"_s, describe(focus), u"Tab is typed into it instead of moving on"_s});
                if (!moveOn(focus))
                    break;
            } else {
                QTest::keyClick(focus, Qt::Key_Tab);
                if (QApplication::focusWidget() == focus) {
                    const auto *view = qobject_cast<const QAbstractItemView *>(focus);
                    if (view && view->tabKeyNavigation() && ++stayed < 200)
                        continue;
                    // The one stop of the chain keeps the focus rightly.
                    if (!moveOn(focus))
                        break;
                    found->append({u"keyboard trap"_s, describe(focus), u"Tab does not move the focus on"_s});
                }
            }
            stayed = 0;
            QWidget *now = QApplication::focusWidget();
            if (!now || now == first)
                break;
            known = reached.contains(now) ? known + 1 : 0;
            reached.insert(now);
            stops.append({now, placeOf(now), placeOf(stops.last().widget)});
        }
        return stops;
    }

    static QRect placeOf(const QWidget *widget)
    {
        return QRect(widget->mapTo(widget->window(), QPoint()), widget->size());
    }

    static bool inScreen(const QWidget *widget, const QWidget *screen)
    {
        return widget == screen || screen->isAncestorOf(widget);
    }

    static bool isTypingTab(const QWidget *widget)
    {
        if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
            return !edit->tabChangesFocus() && !edit->isReadOnly();
        if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
            return !edit->tabChangesFocus() && !edit->isReadOnly();
        return false;
    }

    // Gives the focus to the next widget of the chain that takes it from Tab.
    static bool moveOn(QWidget *from)
    {
        for (QWidget *next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()
                && next->window() == from->window() && !next->focusProxy()) {
                next->setFocus(Qt::TabFocusReason);
                return QApplication::focusWidget() != from;
            }
        }
        return false;
    }
};
