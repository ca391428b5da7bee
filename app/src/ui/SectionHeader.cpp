/*
 * Lays out a heading row with an optional brand-tinted symbol view and a bold, wrapping title
 * label that takes the remaining width.
 */
#include "SectionHeader.h"

#include "Color.h"
#include "Labels.h"
#include "SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

SectionHeader::SectionHeader(const QString &title, const QString &symbol, TextStyle style, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_title(Labels::bold(title, style, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // An empty symbol adds no symbol view.
    if (!symbol.isEmpty()) {
        // The symbol is as tall as one line of the style's font.
        const int size = QFontMetrics(TextStyles::font(style)).height();
        auto *icon = new SymbolView(symbol, size, Color::brandAccent(), this);
        icon->setObjectName(u"sectionHeaderSymbol"_s);
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    m_title->setWordWrap(true);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
}

QString SectionHeader::title() const
{
    return m_title->text();
}

void SectionHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}
