/*
 * Builds the list mode of the knowledge graph: a category picker, an empty-graph banner and a list
 * of keyed rows on the left, and a three-page detail stack on the right. The owning screen drives
 * the pane through setModel, selectKey, setDetail and setBannerVisible. The pane reports back
 * through categoryChosen, selectionChanged and contextMenuRequested, each naming a row by its
 * KeyedListModel key. A single flag, m_silent, keeps selections made by the screen from being
 * reported back to it.
 */
#include "GraphListPane.h"

#include "GraphEntryDelegate.h"
#include "GraphSegmentPicker.h"
#include "bridge/models/KeyedListModel.h"
#include "ui/InfoBanner.h"
#include "ui/Labels.h"
#include "ui/ProgressSpinner.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString GraphListPane::emptyMessage()
{
    return u"Knowledge graph is empty. Run 'Analyze & Build Graph' in Settings to extract people, "
           "themes, and emotions from your conversations."_s;
}

GraphListPane::GraphListPane(QWidget *parent)
    : QWidget(parent),
      m_picker(new GraphSegmentPicker(u"Category"_s, {u"People"_s, u"Themes"_s, u"Emotions"_s})),
      m_banner(new InfoBanner(u"brain"_s, emptyMessage())),
      m_list(new QListView),
      m_detail(new QStackedWidget),
      m_text(new QLabel)
{
    setObjectName(u"graphListPane"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    auto *left = new QWidget;
    left->setMinimumWidth(200);
    left->setMaximumWidth(400);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto *pickerBox = new QWidget;
    auto *pickerLayout = new QVBoxLayout(pickerBox);
    pickerLayout->setContentsMargins(8, 8, 8, 8);
    m_picker->setAccessibleName(u"Browse category"_s);
    m_picker->setAccessibleDescription(u"Choose between people, themes, and emotions"_s);
    pickerLayout->addWidget(m_picker);
    leftLayout->addWidget(pickerBox);
    auto *bannerBox = new QWidget;
    bannerBox->setObjectName(u"graphEmptyBanner"_s);
    auto *bannerLayout = new QVBoxLayout(bannerBox);
    bannerLayout->setContentsMargins(8, 8, 8, 8);
    bannerLayout->addWidget(m_banner);
    leftLayout->addWidget(bannerBox);
    m_list->setObjectName(u"graphEntryList"_s);
    m_list->setAccessibleName(u"Entries"_s);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setItemDelegate(new GraphEntryDelegate(m_list));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setUniformItemSizes(true);
    // With uniform item sizes, the view takes its row height from one item's size hint, so every
    // row gets the same height.
    leftLayout->addWidget(m_list, 1);
    splitter->addWidget(left);

    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(ProgressSpinner::Size::regular), 0, Qt::AlignCenter);
    auto *scroll = new QScrollArea;
    // The text inside takes the focus itself (selectable by the keys).
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(u"Details"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setObjectName(u"graphEntryDetail"_s);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setContentsMargins(12, 12, 12, 12);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::font(TextStyle::Body).pointSizeF());
    m_text->setFont(mono);
    scroll->setWidget(m_text);
    QLabel *hint = Labels::make(u"Select an item to see details"_s, TextStyle::Body, TextForeground::Tertiary);
    hint->setObjectName(u"graphEntryHint"_s);
    hint->setAlignment(Qt::AlignCenter);
    // The page order is fixed: 0 is the spinner, 1 is the text and 2 is the hint. setDetail
    // switches pages by these indices.
    m_detail->addWidget(spinnerPage);
    m_detail->addWidget(scroll);
    m_detail->addWidget(hint);
    m_detail->setCurrentIndex(2);
    splitter->addWidget(m_detail);
    // Only the detail side grows when the splitter widens.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 600});

    connect(m_picker, &GraphSegmentPicker::chosen, this, &GraphListPane::categoryChosen);
    // A right-click outside any row does nothing. The position arrives in viewport coordinates and
    // is mapped to the screen for the menu.
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_list->indexAt(pos);
        if (index.isValid())
            Q_EMIT contextMenuRequested(index.data(KeyedListModel::KeyRole).toString(),
                                        m_list->viewport()->mapToGlobal(pos));
    });
}

void GraphListPane::setCategoryIndex(int index)
{
    m_picker->setCurrent(index);
}

void GraphListPane::setModel(QAbstractItemModel *model)
{
    // Swapping the model can emit selection changes; the flag keeps reportSelection from passing
    // them on as the user's choice.
    m_silent = true;
    QItemSelectionModel *old = m_list->selectionModel();
    m_list->setModel(model);
    // QListView::setModel makes a new selection model without deleting the old one, so the old one
    // is released here. The new one must be connected each time, since the old connection goes
    // away with it.
    if (old && old != m_list->selectionModel())
        old->deleteLater();
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &GraphListPane::reportSelection);
    m_silent = false;
}

void GraphListPane::setBannerVisible(bool visible)
{
    // The banner is found by its box's object name, so hiding it hides the box's margins as well.
    findChild<QWidget *>(u"graphEmptyBanner"_s)->setVisible(visible);
}

void GraphListPane::selectKey(const std::optional<QString> &key)
{
    m_silent = true;
    auto *model = qobject_cast<KeyedListModel *>(m_list->model());
    // With no key, a model that is not a KeyedListModel, or a key the model lacks, the index is
    // invalid and the selection is cleared instead.
    const QModelIndex index = model && key ? model->indexOf(*key) : QModelIndex();
    if (index.isValid())
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else if (m_list->selectionModel())
        m_list->selectionModel()->clearSelection();
    m_silent = false;
}

void GraphListPane::setDetail(bool loading, const QString &text)
{
    // Loading wins over any text passed with it; an empty text shows the hint.
    if (loading) {
        m_detail->setCurrentIndex(0);
    } else if (!text.isEmpty()) {
        m_text->setText(text);
        m_detail->setCurrentIndex(1);
    } else {
        m_detail->setCurrentIndex(2);
    }
}

void GraphListPane::reportSelection()
{
    if (m_silent)
        return;
    // Single selection means the first selected index is the only one. An empty selection is
    // reported as no key.
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        Q_EMIT selectionChanged(std::nullopt);
    else
        Q_EMIT selectionChanged(selected.first().data(KeyedListModel::KeyRole).toString());
}
