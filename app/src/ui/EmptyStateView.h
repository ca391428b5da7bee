#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class SymbolView;

// What a screen shows instead of an empty list: a large dimmed symbol, a title, a
// message and, optionally, one action button; all centred.
class EmptyStateView : public QWidget
{
    Q_OBJECT

public:
    EmptyStateView(const QString &symbol, const QString &title, const QString &message, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    QString message() const;
    void setMessage(const QString &message);
    void setSymbol(const QString &symbol);

    // Shows the action button with this text; an empty text hides it.
    void setActionText(const QString &text);
    QPushButton *actionButton() const { return m_action; }

Q_SIGNALS:
    void actionTriggered();

private:
    void refreshAccessibility();

    SymbolView *m_symbol;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_action;
};
