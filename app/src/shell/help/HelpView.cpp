/*
 * Shows the help browser as a splitter, with the topic list on the left and a scrolling page on
 * the right. Selecting a row emits currentRowChanged. The handler reads the topic stored in that
 * row, records it in m_selectedTopic and calls showPage. showPage has topicContent build a new
 * HelpSection from HelpContent's element list and swaps it into the scroll area, which deletes the
 * page shown before.
 */
#include "shell/help/HelpView.h"

#include "shell/help/HelpItem.h"
#include "shell/help/HelpSection.h"
#include "shell/help/HelpStep.h"
#include "shell/help/ShortcutRow.h"
#include "ui/Icons.h"
#include "ui/Labels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HelpView::HelpView(QWidget *parent) : QWidget(parent), m_sidebar(new QListWidget(this)), m_detail(new QScrollArea(this))
{
    setMinimumSize(700, 500);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    layout->addWidget(split);

    m_sidebar->setObjectName(u"helpSidebar"_s);
    m_sidebar->setAccessibleName(u"Help topics"_s);
    m_sidebar->setMinimumWidth(180);
    m_sidebar->setMaximumWidth(250);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    // Each row stores its topic's integer value under Qt::UserRole, so the handler takes the topic
    // from the row's data, not from the row's position.
    for (HelpTopic topic : HelpContent::allTopics()) {
        auto *row = new QListWidgetItem(Icons::icon(HelpContent::topicIcon(topic)), HelpContent::title(topic));
        row->setData(Qt::UserRole, int(topic));
        m_sidebar->addItem(row);
    }
    split->addWidget(m_sidebar);

    m_detail->setObjectName(u"helpDetail"_s);
    // A stop of its own: the keys scroll through the topic's text.
    m_detail->setAccessibleName(u"Help topic"_s);
    m_detail->setWidgetResizable(true);
    m_detail->setFrameShape(QFrame::NoFrame);
    // With horizontal scrolling off and a resizable widget, the page is sized to the viewport's
    // width, so wrapping labels break their lines to fit it.
    m_detail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    split->addWidget(m_detail);
    // Only the detail pane grows with the window. The starting split of 200 and 500 adds up to the
    // view's minimum width of 700.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 500});

    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        const auto topic = HelpTopic(m_sidebar->item(row)->data(Qt::UserRole).toInt());
        // Reselecting the topic already shown does not rebuild the page. m_page is null only
        // before the first page exists, so the first selection always builds one.
        if (topic == m_selectedTopic && m_page)
            return;
        m_selectedTopic = topic;
        showPage();
    });
    // Moving from no row to row 0 emits currentRowChanged, which builds the first page. The check
    // below builds it directly if no signal came.
    m_sidebar->setCurrentRow(0);
    if (!m_page)
        showPage();
}

void HelpView::setSelectedTopic(HelpTopic topic)
{
    // indexOf returns -1 for a topic that is not listed, and setting row -1 clears the selection.
    // The handler ignores negative rows, so the current page stays. Choosing the topic that is
    // already current emits nothing and rebuilds nothing.
    m_sidebar->setCurrentRow(int(HelpContent::allTopics().indexOf(topic)));
}

void HelpView::showPage()
{
    // A new container for each page, with 24-point margins. The trailing stretch keeps a short
    // page pinned to the top instead of spread out.
    auto *container = new QWidget;
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    m_page = topicContent(m_selectedTopic);
    column->addWidget(m_page);
    column->addStretch(1);
    m_detail->setWidget(container); // deletes the previous page
    // A new page always opens scrolled to the top, not at the previous page's offset.
    m_detail->verticalScrollBar()->setValue(0);
}

HelpSection *HelpView::topicContent(HelpTopic topic)
{
    // Built without a parent; showPage's column adopts the section, and addContent makes each
    // element a child of it.
    auto *section = new HelpSection(HelpContent::pageTitle(topic), HelpContent::pageIcon(topic));
    for (const HelpElement &element : HelpContent::topicContent(topic)) {
        switch (element.kind) {
        case HelpElement::Kind::Introduction: {
            QLabel *text = Labels::make(element.text, TextStyle::Body);
            text->setObjectName(u"helpIntroduction"_s);
            text->setWordWrap(true);
            section->addContent(text);
            break;
        }
        case HelpElement::Kind::Step:
            section->addContent(new HelpStep(element.number, element.title, element.text));
            break;
        case HelpElement::Kind::Item:
            section->addContent(new HelpItem(element.title, element.text));
            break;
        case HelpElement::Kind::GroupHeading: {
            QLabel *heading = Labels::bold(element.title, TextStyle::Subheadline);
            heading->setObjectName(u"helpGroupHeading"_s);
            section->addContent(heading);
            break;
        }
        case HelpElement::Kind::Shortcut:
            // Shortcut elements carry the keys in title and the action in text, matching
            // ShortcutRow's argument order.
            section->addContent(new ShortcutRow(element.title, element.text));
            break;
        case HelpElement::Kind::Divider: {
            auto *line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            section->addContent(line);
            break;
        }
        }
    }
    return section;
}
