/*
 * Stacks the empty-state pieces vertically between two stretches, so they sit in the middle of the
 * view. The message and the action button hide when their text is empty. The view's accessible
 * name and description follow the title and message through refreshAccessibility.
 */
#include "EmptyStateView.h"

#include "Labels.h"
#include "Mnemonic.h"
#include "SymbolView.h"
#include "TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

EmptyStateView::EmptyStateView(const QString &symbol, const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent),
      m_symbol(new SymbolView(symbol, 48, TextStyles::foreground(TextForeground::Tertiary, palette()), this)),
      m_title(Labels::bold(title, TextStyle::Title2, this)),
      m_message(Labels::make(message, TextStyle::Body, TextForeground::Secondary, this)),
      m_action(new QPushButton(this))
{
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(12);
    stack->addStretch(1);
    m_symbol->setObjectName(u"emptyStateSymbol"_s);
    stack->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_title->setObjectName(u"emptyStateTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    stack->addWidget(m_title);
    m_message->setObjectName(u"emptyStateMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // The 420-pixel cap makes a long message wrap into shorter lines.
    m_message->setMaximumWidth(420);
    // Centred by stretches, not by an alignment flag: an aligned item is sized by its plain
    // size hint, which cuts a wrapped message short.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // Stretch factors of 1:4:1 give the message two thirds of the row, up to its width cap.
    centred->addWidget(m_message, 4);
    centred->addStretch(1);
    stack->addLayout(centred);
    m_action->setObjectName(u"emptyStateAction"_s);
    // Hidden until setActionText gives it a non-empty text.
    m_action->setVisible(false);
    stack->addWidget(m_action, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    // A click is passed on as actionTriggered, so hosts need not reach for the button.
    connect(m_action, &QPushButton::clicked, this, &EmptyStateView::actionTriggered);
    refreshAccessibility();
}

QString EmptyStateView::title() const
{
    return m_title->text();
}

void EmptyStateView::setTitle(const QString &title)
{
    m_title->setText(title);
    refreshAccessibility();
}

QString EmptyStateView::message() const
{
    return m_message->text();
}

void EmptyStateView::setMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    refreshAccessibility();
}

void EmptyStateView::setSymbol(const QString &symbol)
{
    m_symbol->setSymbol(symbol);
}

void EmptyStateView::setActionText(const QString &text)
{
    // The shown text goes through Mnemonic::escaped, while the accessible name gets the text as
    // written.
    m_action->setText(Mnemonic::escaped(text));
    m_action->setAccessibleName(text);
    m_action->setVisible(!text.isEmpty());
}

void EmptyStateView::refreshAccessibility()
{
    setAccessibleName(m_title->text());
    setAccessibleDescription(m_message->text());
}
