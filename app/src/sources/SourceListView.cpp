/*
 * A list whose rows are painted by SourceRowDelegate, with one shared set of three action buttons
 * placed over a single action row. The action row comes from the pointer (mouseMoveEvent,
 * pointerLeft) and from the keyboard focus (currentChanged, focusMoved), and every change goes
 * through setActionRow, which repaints the old and new rows and calls placeActions to redress,
 * move or hide the buttons. The delegate calls back through lambdas to learn whether a row is the
 * action row and which refresh failure a source has. The list fixes its height to its rows and
 * re-fits and re-places the buttons on every model change.
 */
#include "sources/SourceListView.h"

#include "sources/SourceRowDelegate.h"
#include "sources/core/SourceText.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"
#include "ui/core/ToolTipText.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// The gap between the row's right edge and the buttons.
constexpr int rowInsetH = 6;

QToolButton *actionButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFocusPolicy(Qt::TabFocus);
    // The icons are as tall as a Caption line of text.
    const int size = QFontMetrics(TextStyles::font(TextStyle::Caption)).height();
    button->setIconSize(QSize(size, size));
    return button;
}

void dress(QToolButton *button, const QString &symbol, const QColor &color, const QString &tooltip,
           const QString &label, const QString &hint)
{
    // The symbol is drawn in its colour at 70% opacity.
    button->setIcon(Icons::icon(symbol, Color::withOpacity(color, 0.7)));
    // Records which symbol the button currently shows as a dynamic property.
    button->setProperty("symbol", symbol);
    button->setToolTip(tooltip);
    button->setAccessibleName(label);
    button->setAccessibleDescription(hint);
}

} // namespace

SourceListView::SourceListView(QWidget *parent)
    : QListView(parent),
      m_delegate(new SourceRowDelegate(this)),
      // Beside the list rather than inside it: widgets in a list's viewport are in no
      // accessibility tree.
      m_actions(new QWidget(parent ? parent : viewport()))
{
    setObjectName(u"sourceList"_s);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    m_delegate->setHoverTest(
        [this](const QModelIndex &index) { return m_actionRow.isValid() && index == QModelIndex(m_actionRow); });
    m_delegate->setFailureLookup([this](const QString &id) { return refreshFailure(id); });

    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_toggle = actionButton(m_actions);
    m_edit = actionButton(m_actions);
    m_remove = actionButton(m_actions);
    m_toggle->setObjectName(u"toggleSource"_s);
    m_edit->setObjectName(u"editSource"_s);
    m_remove->setObjectName(u"removeSource"_s);
    row->addWidget(m_toggle);
    row->addWidget(m_edit);
    row->addWidget(m_remove);
    dress(m_toggle, u"pause.circle"_s, Color::orange(), u"Pause fetching new articles from this source"_s,
          u"Disable source"_s, u"Pause fetching from this source"_s);
    dress(m_edit, u"pencil.circle"_s, QColor(0x00, 0x7A, 0xFF), u"Edit source name, category, and settings"_s,
          u"Edit source"_s, u"Edit the name, category, and settings of this source"_s);
    dress(m_remove, u"xmark.circle"_s, Color::red(), u"Permanently remove this source and all its articles"_s,
          u"Remove source"_s, u"Remove this source and its articles"_s);
    m_actions->setObjectName(u"sourceRowActions"_s);
    m_actions->installEventFilter(this);
    m_actions->adjustSize();
    m_actions->hide();
    // Tab goes from the list to its buttons.
    if (m_actions->parentWidget() != viewport()) {
        setTabOrder(this, m_toggle);
        setTabOrder(m_toggle, m_edit);
        setTabOrder(m_edit, m_remove);
    }
    // The delegate keeps this width free on the highlighted row so its text does not run under the
    // buttons.
    m_delegate->setActionsWidth(m_actions->sizeHint().width());

    connect(m_toggle, &QToolButton::clicked, this, [this] {
        // The record is looked up at press time, so the signal carries the row's current data;
        // nothing is emitted if the row is gone.
        if (const ContentSourceInfo *source = actionSource())
            Q_EMIT toggleRequested(*source);
    });
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (const ContentSourceInfo *source = actionSource())
            Q_EMIT editRequested(*source);
    });
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (const ContentSourceInfo *source = actionSource())
            Q_EMIT removeRequested(*source);
    });
    // Application-wide changes are watched because focus moving from a button to another widget
    // never reaches the list's own focus events.
    connect(qApp, &QApplication::focusChanged, this, &SourceListView::focusMoved);
}

void SourceListView::setSourceModel(RecordListModel<ContentSourceInfo> *model)
{
    m_model = model;
    setModel(model);
    // Row changes alter the height, and the action row may move or vanish.
    const auto changed = [this] {
        fitHeight();
        placeActions();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    // dataChanged is included because a record's enabled flag decides the toggle button's symbol.
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    fitHeight();
}

void SourceListView::setRefreshFailures(const QMap<QString, QString> &failures)
{
    m_failures = failures;
    // A repaint makes the delegate ask for the failures again.
    viewport()->update();
}

std::optional<QString> SourceListView::refreshFailure(const QString &sourceId) const
{
    const auto it = m_failures.constFind(sourceId);
    return it == m_failures.cend() ? std::nullopt : std::optional<QString>(*it);
}

int SourceListView::hoveredRow() const
{
    return m_hovered.isValid() ? m_hovered.row() : -1;
}

int SourceListView::actionRow() const
{
    return m_actionRow.isValid() ? m_actionRow.row() : -1;
}

const ContentSourceInfo *SourceListView::actionSource() const
{
    // A persistent index turns invalid when its row is removed, which makes this null.
    return m_actionRow.isValid() ? RecordListModel<ContentSourceInfo>::recordOf(m_actionRow) : nullptr;
}

QSize SourceListView::sizeHint() const
{
    const int rows = model() ? model()->rowCount() : 0;
    // Every row is as tall as row 0 (uniform sizes): for example, 5 rows of 40 give 200; an empty
    // model gives 0.
    const int height = rows > 0 ? rows * sizeHintForRow(0) : 0;
    return {QListView::sizeHint().width(), height};
}

QSize SourceListView::minimumSizeHint() const
{
    // The minimum equals the hint, so a layout never squeezes the list below its rows.
    return {0, sizeHint().height()};
}

void SourceListView::fitHeight()
{
    setFixedHeight(sizeHint().height());
}

bool SourceListView::focusWithin() const
{
    const QWidget *focus = QApplication::focusWidget();
    // True when the list itself or any of the buttons holds the focus.
    return focus && (focus == this || m_actions->isAncestorOf(focus));
}

void SourceListView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only crossing into another row (or off the rows) changes anything.
    if (QModelIndex(m_hovered) != index) {
        m_hovered = index;
        // The pointer's row; off the rows, the keyboard's row while the focus is here.
        setActionRow(index.isValid() ? index : focusWithin() ? currentIndex() : QModelIndex());
    }
    QListView::mouseMoveEvent(event);
}

bool SourceListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        // Whether the pointer went onto the buttons is known once their Enter has arrived,
        // which comes after this Leave.
        QMetaObject::invokeMethod(this, &SourceListView::pointerLeft, Qt::QueuedConnection);
    } else if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const ContentSourceInfo *source = index.isValid() ? RecordListModel<ContentSourceInfo>::recordOf(index) : nullptr;
        const std::optional<QString> failure = source ? refreshFailure(source->id) : std::nullopt;
        // Only a row with a failure gets its own tooltip, kept while the pointer stays in that
        // row's rect; other tooltips go to the base class.
        if (failure) {
            QToolTip::showText(help->globalPos(), ToolTipText::plain(SourceText::refreshFailure(*failure)), viewport(),
                               visualRect(index));
            return true;
        }
    }
    return QListView::viewportEvent(event);
}

bool SourceListView::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the buttons is treated like leaving the rows, also deferred until the next Enter has
    // arrived.
    if (watched == m_actions && event->type() == QEvent::Leave)
        QMetaObject::invokeMethod(this, &SourceListView::pointerLeft, Qt::QueuedConnection);
    return QListView::eventFilter(watched, event);
}

void SourceListView::pointerLeft()
{
    // The pointer over the rows or the buttons keeps them (moves over the rows pick the row).
    if (viewport()->underMouse() || m_actions->underMouse())
        return;
    // With the focus elsewhere the buttons go; with the list focused they move to the current row;
    // with a button focused they stay where they are.
    m_hovered = QPersistentModelIndex();
    if (!focusWithin())
        setActionRow(QModelIndex());
    else if (hasFocus())
        setActionRow(currentIndex());
}

void SourceListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    placeActions();
}

void SourceListView::moveEvent(QMoveEvent *event)
{
    QListView::moveEvent(event);
    placeActions();
}

void SourceListView::hideEvent(QHideEvent *event)
{
    QListView::hideEvent(event);
    // The holder may be a sibling of the list, so it would not hide with it.
    m_actions->hide();
}

void SourceListView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    placeActions();
}

void SourceListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // Only while the list has the focus, so a current row changed by code does not pull the
    // buttons away from the pointer's row.
    if (hasFocus())
        setActionRow(current);
}

void SourceListView::focusMoved(QWidget *old, QWidget *now)
{
    const bool wasHere = old && (old == this || m_actions->isAncestorOf(old));
    // Taking the focus shows the buttons for the current row; moving between the list and its
    // buttons leaves them as they are.
    if (now == this) {
        setActionRow(currentIndex());
    } else if (wasHere && !focusWithin()) {
        // The focus left the list and its buttons: the buttons stay only under the pointer.
        setActionRow(m_hovered);
    }
}

void SourceListView::setActionRow(const QModelIndex &index)
{
    // The persistent index is compared as a plain index.
    if (QModelIndex(m_actionRow) == index)
        return;
    const QModelIndex previous = m_actionRow;
    m_actionRow = index;
    // Both rows are repainted, because the highlight is drawn on the action row.
    if (previous.isValid())
        update(previous);
    if (index.isValid())
        update(index);
    placeActions();
}

void SourceListView::placeActions()
{
    const ContentSourceInfo *source = actionSource();
    if (!source) {
        // Clears an index whose row no longer has a record.
        m_actionRow = QPersistentModelIndex();
        // Buttons that go away with the focus hand it back to the list.
        const bool hadFocus = focusWithin() && !hasFocus();
        m_actions->hide();
        // The focus goes back to the list only if it has a row to show.
        if (hadFocus && model() && model()->rowCount() > 0)
            setFocus(Qt::OtherFocusReason);
        return;
    }
    // Redressed on every placement, so the toggle matches the record's current enabled flag.
    if (source->enabled)
        dress(m_toggle, u"pause.circle"_s, Color::orange(), u"Pause fetching new articles from this source"_s,
              u"Disable source"_s, u"Pause fetching from this source"_s);
    else
        dress(m_toggle, u"play.circle"_s, Color::green(), u"Resume fetching articles from this source"_s,
              u"Enable source"_s, u"Resume fetching from this source"_s);
    // While the list is hidden the action row is kept but the buttons stay hidden; showEvent
    // places them again.
    if (!isVisible()) {
        m_actions->hide();
        return;
    }
    const QRect row = SourceRowDelegate::rowRect(visualRect(m_actionRow));
    const QSize size = m_actions->sizeHint();
    // Viewport coordinates are mapped into the holder's parent, which may be the list's parent.
    // For a row ending at x 399 and buttons 60 wide: 399 − 6 − 60 + 1 = 334, so their right edge
    // lands 6 px inside the row.
    const QPoint at = viewport()->mapTo(m_actions->parentWidget(),
                                        QPoint(row.right() - rowInsetH - size.width() + 1,
                                               row.center().y() - size.height() / 2 + 1));
    m_actions->setGeometry(QRect(at, size));
    m_actions->show();
    // Raised, since a sibling painted later could otherwise cover the buttons.
    m_actions->raise();
}
