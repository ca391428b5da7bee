/*
 * Draws the recipe bar: a translucent rounded panel holding one chip per recipe node, followed by
 * "Generate Song" and "Clear". setNodes throws away every chip and builds new ones from the list
 * it is given, then puts their remove buttons into the tab order before the two buttons. A chip's
 * remove button emits removeNode with the id captured when the chip was built. The 12-pixel inset
 * used by paintEvent is also added to the layout's margins, so the contents sit inside the painted
 * panel.
 */
#include "GraphRecipeBar.h"

#include "GraphNodeColors.h"
#include "graph/core/GraphRecipe.h"
#include "ui/ElidedLabel.h"
#include "ui/FocusChain.h"
#include "ui/TextStyles.h"
#include "ui/ActionButtonStyle.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/Labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// A recipe node in a capsule: its colour, its name and its remove button.
QWidget *makeChip(const ForceGraphNode &node, GraphRecipeBar *bar)
{
    auto *chip = new QWidget(bar);
    chip->setObjectName(u"recipeChip"_s);
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(u"#recipeChip { background: palette(base); border-radius: 11px; }"_s);
    auto *layout = new QHBoxLayout(chip);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    auto *dot = new QLabel(chip);
    // The dot is drawn at the bar's pixel ratio so that it stays sharp on high-density displays.
    const qreal ratio = bar->devicePixelRatioF();
    QPixmap pixmap(QSize(8, 8) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(GraphNodeColors::forType(node.type));
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    painter.end();
    dot->setPixmap(pixmap);
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    // Squeezed, a name is cut with "…" where the chips stay told apart; whole in its tooltip.
    auto *name = new ElidedLabel(node.name, chip);
    // The elide mode is chosen per name.
    name->setElideMode(GraphRecipe::chipElision(node.name));
    // However squeezed, at least seven characters of the name stay visible.
    name->setMinimumCharacters(7);
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    TextStyles::apply(name, TextStyle::Caption, TextForeground::Primary);
    name->setObjectName(u"recipeChipName"_s);
    layout->addWidget(name, 1, Qt::AlignVCenter);
    chip->setAccessibleName(node.name);
    // The chip may shrink but never grow wider than its natural size.
    chip->setMaximumWidth(chip->sizeHint().width());
    auto *remove = new QToolButton(chip);
    remove->setAutoRaise(true);
    remove->setIcon(Icons::icon(u"xmark"_s));
    remove->setIconSize(QSize(9, 9));
    remove->setAccessibleName(u"Remove "_s + node.name + u" from recipe"_s);
    const QString id = node.id;
    // Only the id is captured, so removal does not depend on the node record outliving the chip.
    QObject::connect(remove, &QToolButton::clicked, bar, [bar, id] { Q_EMIT bar->removeNode(id); });
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    return chip;
}

} // namespace

GraphRecipeBar::GraphRecipeBar(QWidget *parent) : QWidget(parent), m_chips(new QHBoxLayout)
{
    setObjectName(u"recipeBar"_s);
    auto *layout = new QHBoxLayout(this);
    // Each margin is the panel's 12-pixel inset plus the padding inside it: 24 at the sides and 20
    // at the top and bottom.
    layout->setContentsMargins(12 + 12, 8 + 12, 12 + 12, 8 + 12);
    layout->setSpacing(10);
    m_chips->setSpacing(10);
    m_chips->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_chips);
    layout->addStretch();
    auto *generateButton = ActionButtonStyle::prominent(u"Generate Song"_s, QString(), this, Color::brandAccent());
    generateButton->setAccessibleName(u"Generate Song"_s);
    connect(generateButton, &QPushButton::clicked, this, &GraphRecipeBar::generate);
    layout->addWidget(generateButton);
    auto *clearButton = new QPushButton(u"Clear"_s, this);
    clearButton->setAccessibleName(u"Clear"_s);
    connect(clearButton, &QPushButton::clicked, this, &GraphRecipeBar::clear);
    layout->addWidget(clearButton);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GraphRecipeBar::setNodes(const QList<ForceGraphNode> &nodes)
{
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        // Later: the chip whose button asked for this may still be delivering its click.
        if (QWidget *chip = item->widget()) {
            // Hiding at once makes the chip vanish now, even though its deletion waits.
            chip->hide();
            chip->deleteLater();
        }
        // Deleting the layout item frees only the item; the chip itself is freed by deleteLater.
        delete item;
    }
    QList<QWidget *> chips;
    for (const ForceGraphNode &node : nodes) {
        chips.append(makeChip(node, this));
        m_chips->addWidget(chips.last());
    }
    // Tab reaches the chips' remove buttons where they show, before Generate and Clear.
    FocusChain::placeAfter(this, chips);
    // The count in the accessible name is refreshed with every change, and reads 0 for an empty
    // recipe.
    setAccessibleName(u"Recipe builder with "_s + QString::number(nodes.size()) + u" nodes selected"_s);
}

void GraphRecipeBar::paintEvent(QPaintEvent *)
{
    // A translucent rounded panel inside a 12-point margin.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Window);
    // The window colour at 85 % opacity lets the graph behind show through faintly.
    fill.setAlphaF(0.85);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(12, 12, -12, -12), 12, 12);
    painter.fillPath(path, fill);
    painter.setPen(QPen(palette().color(QPalette::Mid), 0.5));
    painter.drawPath(path);
}
