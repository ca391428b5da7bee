/*
 * Builds the knowledge graph sidebar as a two-page stacked layout: a hint page while no node is
 * set, and a scrollable details page otherwise. setNode stores the node and rebuildNode replaces
 * the whole details content each time: a coloured dot and the name fitted to two lines, the type
 * and role, the node's action buttons, "Add to Recipe", and the detail label with its spinner. The
 * detail text, the can-add flag and the show-detail flag are kept in fields, so they can be set
 * before or after a node and still apply to the next rebuild. The name's label is watched for
 * resizes so that its two-line cut follows its width.
 */
#include "GraphNodeSidebar.h"

#include "GraphNodeColors.h"
#include "ui/Divider.h"
#include "ui/ElidingButton.h"
#include "ui/ActionButtonStyle.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/Labels.h"
#include "ui/ProgressSpinner.h"
#include "ui/SymbolView.h"
#include "ui/core/ToolTipText.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *dot(const QColor &color, int size, QWidget *parent)
{
    // The pixmap is drawn at the screen's pixel ratio so that the dot stays sharp on high-density
    // displays.
    const qreal ratio = parent->devicePixelRatioF();
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, size, size));
    painter.end();
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    return label;
}

QPushButton *actionButton(const QString &text, const QString &symbol, QWidget *parent)
{
    auto *button = new ElidingButton(text, parent);
    button->setIcon(Icons::icon(symbol));
    button->setStyleSheet(u"QPushButton { text-align: left; padding: 3px 8px; }"_s);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// The text cut to at most `maxLines` lines of `width`, broken between words where it can
// and anywhere else where it must, the last line ending in an ellipsis when text is left over.
QString linesOf(const QString &text, const QFont &font, int width, int maxLines)
{
    // A label not yet laid out has no width, so the text is returned uncut rather than wrapped to
    // nothing.
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // When the last allowed line is reached, it takes all the remaining text, with its
        // whitespace and breaks collapsed, elided to one line. With maxLines 2, a name that would
        // wrap to three lines keeps its first line and squeezes the rest into the second.
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.join(u'\n');
}

} // namespace

GraphNodeSidebar::GraphNodeSidebar(QWidget *parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)), m_empty(new QWidget(this)), m_details(new QWidget(this))
{
    setObjectName(u"graphNodeSidebar"_s);
    setMinimumWidth(240);
    setMaximumWidth(380);

    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setSpacing(8);
    emptyLayout->addStretch();
    const QColor tertiary = TextStyles::foreground(TextForeground::Tertiary, palette());
    auto *hand = new SymbolView(u"hand.tap"_s, 28, tertiary, m_empty);
    emptyLayout->addWidget(hand, 0, Qt::AlignHCenter);
    m_hint = Labels::make(u"Click a node to see details"_s, TextStyle::Callout, TextForeground::Tertiary);
    m_hint->setObjectName(u"sidebarHint"_s);
    emptyLayout->addWidget(m_hint, 0, Qt::AlignHCenter);
    m_recipeHint =
        Labels::colored(u"Shift-click to build a recipe"_s, TextStyle::Caption, Color::withOpacity(tertiary, 0.6));
    m_recipeHint->setObjectName(u"sidebarRecipeHint"_s);
    emptyLayout->addWidget(m_recipeHint, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();

    auto *detailsLayout = new QVBoxLayout(m_details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(m_details);
    scroll->setObjectName(u"graphNodeScroll"_s);
    // Tab goes through the actions inside; the sidebar scrolls to the one with the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(u"Node details"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailsLayout->addWidget(scroll);

    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_details);
    // No node is set yet, so the hint page shows first.
    m_stack->setCurrentWidget(m_empty);
}

QSize GraphNodeSidebar::sizeHint() const
{
    return {300, QWidget::sizeHint().height()};
}

void GraphNodeSidebar::setNode(const std::optional<ForceGraphNode> &node)
{
    m_node = node;
    rebuildNode();
}

void GraphNodeSidebar::setDetailText(const QString &text)
{
    m_detailText = text;
    // Before the first node is built, the text is only stored; rebuildNode applies it once the
    // label exists.
    if (!m_detailLabel)
        return;
    m_detailLabel->setText(text);
    // The label and the spinner each show only while the sidebar shows detail, and only one of
    // them at a time. Hiding detail hides both.
    m_detailLabel->setVisible(m_showsDetail && !text.isEmpty());
    m_spinner->setVisible(m_showsDetail && text.isEmpty());
}

void GraphNodeSidebar::setListMode(bool listMode)
{
    m_hint->setText(listMode ? u"Choose a row of the list to see details"_s : u"Click a node to see details"_s);
    m_recipeHint->setText(listMode ? u"Its Add to Recipe button builds a recipe"_s
                                   : u"Shift-click to build a recipe"_s);
}

void GraphNodeSidebar::setShowsDetail(bool shows)
{
    if (shows == m_showsDetail)
        return;
    m_showsDetail = shows;
    // Re-applies the stored text so that the label's and spinner's visibility follows the new
    // setting.
    setDetailText(m_detailText);
}

void GraphNodeSidebar::setCanAddToRecipe(bool canAdd)
{
    // Stored for later rebuilds as well as applied to the current button.
    m_canAdd = canAdd;
    if (m_addButton)
        m_addButton->setVisible(canAdd);
}

bool GraphNodeSidebar::eventFilter(QObject *watched, QEvent *event)
{
    // The two-line cut depends on the label's width, so it is redone on every resize of the name
    // label while a node is set.
    if (watched == m_name && event->type() == QEvent::Resize && m_node)
        fitName();
    return QWidget::eventFilter(watched, event);
}

void GraphNodeSidebar::fitName()
{
    const QString shown = linesOf(m_node->name, m_name->font(), m_name->width(), 2);
    // Setting the text only when it differs avoids layout work on resizes that leave the cut the
    // same.
    if (m_name->text() != shown)
        m_name->setText(shown);
    // The tooltip is set only when the name was shortened; a name shown whole gets none.
    m_name->setToolTip(shown == m_node->name ? QString() : ToolTipText::plain(m_node->name));
}

void GraphNodeSidebar::rebuildNode()
{
    if (!m_node) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // Each call builds a fresh content widget, and the member pointers are switched to its
    // children before the old content is released at the end.
    const ForceGraphNode node = *m_node;
    auto *scroll = m_details->findChild<QScrollArea *>(u"graphNodeScroll"_s);
    m_content = new QWidget;
    auto *layout = new QVBoxLayout(m_content);
    layout->setSpacing(12);
    layout->setContentsMargins(12, 12, 12, 12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(dot(GraphNodeColors::forType(node.type), 12, m_content), 0, Qt::AlignVCenter);
    // At most two lines; a longer name ends in an ellipsis, whole in the tooltip and for
    // screen readers.
    m_name = new QLabel(m_content);
    m_name->setObjectName(u"graphNodeName"_s);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(TextStyles::boldFont(TextStyle::Title3));
    m_name->setAccessibleName(node.name);
    // An ignored horizontal policy lets the layout, not the text's length, set the label's width,
    // so a long name is cut to fit rather than widening the sidebar.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setMinimumWidth(1);
    // The full name goes in first; the first resize event then cuts it through fitName.
    m_name->setText(node.name);
    m_name->installEventFilter(this);
    header->addWidget(m_name, 1);
    layout->addLayout(header);

    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(8);
    QLabel *type = Labels::make(node.type.toUpper(), TextStyle::Caption2, TextForeground::Secondary, m_content);
    type->setObjectName(u"graphNodeType"_s);
    QFont typeFont = type->font();
    typeFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    type->setFont(typeFont);
    typeRow->addWidget(type);
    // A role of "unknown" is treated the same as no role.
    if (node.role && *node.role != u"unknown"_s) {
        QLabel *role = Labels::make(*node.role, TextStyle::Caption, TextForeground::Tertiary, m_content);
        role->setObjectName(u"graphNodeRole"_s);
        typeRow->addWidget(role);
    }
    typeRow->addStretch();
    layout->addLayout(typeRow);
    layout->addWidget(Divider::horizontal(m_content));

    const QList<GraphNodeActions::Action> actions = GraphNodeActions::forNode(node);
    if (!actions.isEmpty()) {
        auto *buttons = new QVBoxLayout;
        buttons->setSpacing(6);
        for (const GraphNodeActions::Action &action : actions) {
            QPushButton *button = actionButton(action.text, action.symbol, m_content);
            if (action.prominent)
                ActionButtonStyle::makeProminent(button, GraphNodeColors::forTint(action.tint), action.symbol, true);
            // The action is captured by value, so each button reports its own action even after
            // the node changes.
            connect(button, &QPushButton::clicked, this, [this, action] { Q_EMIT actionTriggered(action); });
            buttons->addWidget(button);
        }
        layout->addLayout(buttons);
    }
    m_addButton = actionButton(u"Add to Recipe"_s, u"plus.circle"_s, m_content);
    m_addButton->setVisible(m_canAdd);
    connect(m_addButton, &QPushButton::clicked, this, &GraphNodeSidebar::addToRecipe);
    layout->addWidget(m_addButton);
    layout->addWidget(Divider::horizontal(m_content));

    m_detailLabel = new QLabel(m_content);
    m_detailLabel->setObjectName(u"graphNodeDetail"_s);
    m_detailLabel->setTextFormat(Qt::PlainText);
    m_detailLabel->setWordWrap(true);
    m_detailLabel->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_detailLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::font(TextStyle::Caption).pointSizeF());
    m_detailLabel->setFont(mono);
    layout->addWidget(m_detailLabel);
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::regular, m_content);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addStretch();
    // Applies the stored detail text and visibility to the new label and spinner.
    setDetailText(m_detailText);

    if (QWidget *previous = scroll->takeWidget())
        previous->deleteLater();
    scroll->setWidget(m_content);
    m_stack->setCurrentWidget(m_details);
}
