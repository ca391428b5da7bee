#include "sources/SourceListView.h"

#include "sources/SourceRowDelegate.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int rowInsetH = 6;

QToolButton *hoverButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFocusPolicy(Qt::TabFocus);
    const int size = QFontMetrics(TextStyles::font(TextStyle::Caption)).height();
    button->setIconSize(QSize(size, size));
    return button;
}

void dress(QToolButton *button, const QString &symbol, const QColor &color, const QString &tooltip,
           const QString &label, const QString &hint)
{
    button->setIcon(Icons::icon(symbol, Color::withOpacity(color, 0.7)));
    button->setProperty("symbol", symbol);
    button->setToolTip(tooltip);
    button->setAccessibleName(label);
    button->setAccessibleDescription(hint);
}

} // namespace

SourceListView::SourceListView(QWidget *parent)
    : QListView(parent), m_delegate(new SourceRowDelegate(this)), m_actions(new QWidget(viewport()))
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
    m_delegate->setHoverTest([this](const QModelIndex &index) { return m_hovered.isValid() && index == m_hovered; });

    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_toggle = hoverButton(m_actions);
    m_edit = hoverButton(m_actions);
    m_remove = hoverButton(m_actions);
    m_toggle->setObjectName(u"toggleSource"_s);
    m_edit->setObjectName(u"editSource"_s);
    m_remove->setObjectName(u"removeSource"_s);
    row->addWidget(m_toggle);
    row->addWidget(m_edit);
    row->addWidget(m_remove);
    dress(m_edit, u"pencil.circle"_s, QColor(0x00, 0x7A, 0xFF), u"Edit source name, category, and settings"_s,
          u"Edit source"_s, u"Edit the name, category, and settings of this source"_s);
    dress(m_remove, u"xmark.circle"_s, Color::red(), u"Permanently remove this source and all its articles"_s,
          u"Remove source"_s, u"Remove this source and its articles"_s);
    m_actions->adjustSize();
    m_actions->hide();
    m_delegate->setActionsWidth(m_actions->sizeHint().width());

    connect(m_toggle, &QToolButton::clicked, this, [this] {
        if (const ContentSourceInfo *source = hoveredSource())
            Q_EMIT toggleRequested(*source);
    });
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (const ContentSourceInfo *source = hoveredSource())
            Q_EMIT editRequested(*source);
    });
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (const ContentSourceInfo *source = hoveredSource())
            Q_EMIT removeRequested(*source);
    });
}

void SourceListView::setSourceModel(RecordListModel<ContentSourceInfo> *model)
{
    m_model = model;
    setModel(model);
    const auto changed = [this] {
        fitHeight();
        placeActions();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    fitHeight();
}

int SourceListView::hoveredRow() const
{
    return m_hovered.isValid() ? m_hovered.row() : -1;
}

const ContentSourceInfo *SourceListView::hoveredSource() const
{
    return m_hovered.isValid() ? RecordListModel<ContentSourceInfo>::recordOf(m_hovered) : nullptr;
}

QSize SourceListView::sizeHint() const
{
    const int rows = model() ? model()->rowCount() : 0;
    const int height = rows > 0 ? rows * sizeHintForRow(0) : 0;
    return {QListView::sizeHint().width(), height};
}

QSize SourceListView::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void SourceListView::fitHeight()
{
    setFixedHeight(sizeHint().height());
}

void SourceListView::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(indexAt(event->position().toPoint()));
    QListView::mouseMoveEvent(event);
}

bool SourceListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        // Moving onto the buttons keeps the row hovered: they are the viewport's children.
        if (!m_actions->underMouse())
            setHovered(QModelIndex());
    }
    return QListView::viewportEvent(event);
}

void SourceListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    placeActions();
}

void SourceListView::setHovered(const QModelIndex &index)
{
    if (QModelIndex(m_hovered) == index)
        return;
    const QModelIndex previous = m_hovered;
    m_hovered = index;
    if (previous.isValid())
        update(previous);
    if (index.isValid())
        update(index);
    placeActions();
}

void SourceListView::placeActions()
{
    const ContentSourceInfo *source = hoveredSource();
    if (!source) {
        m_hovered = QPersistentModelIndex();
        m_actions->hide();
        return;
    }
    if (source->enabled)
        dress(m_toggle, u"pause.circle"_s, Color::orange(), u"Pause fetching new articles from this source"_s,
              u"Disable source"_s, u"Pause fetching from this source"_s);
    else
        dress(m_toggle, u"play.circle"_s, Color::green(), u"Resume fetching articles from this source"_s,
              u"Enable source"_s, u"Resume fetching from this source"_s);
    const QRect row = SourceRowDelegate::rowRect(visualRect(m_hovered));
    const QSize size = m_actions->sizeHint();
    m_actions->setGeometry(row.right() - rowInsetH - size.width() + 1, row.center().y() - size.height() / 2 + 1,
                           size.width(), size.height());
    m_actions->show();
    m_actions->raise();
}
