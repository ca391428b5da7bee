#pragma once

#include <QWidget>

// One line of the shortcut table: the keys on a small rounded plate, then the action.
class ShortcutRow : public QWidget
{
    Q_OBJECT

public:
    ShortcutRow(const QString &keys, const QString &action, QWidget *parent = nullptr);

    QString keys() const { return m_keys; }
    QString action() const { return m_action; }

private:
    QString m_keys;
    QString m_action;
};
