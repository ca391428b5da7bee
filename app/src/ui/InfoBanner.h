#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class SymbolView;

// An inline hint row: a brand-tinted symbol, a one-line message and, when both a title
// and an action are given, a small button at the trailing edge. Used for warnings and
// empty states inside screens.
class InfoBanner : public QWidget
{
    Q_OBJECT

public:
    InfoBanner(const QString &icon, const QString &message, QWidget *parent = nullptr);
    InfoBanner(const QString &icon, const QString &message, const std::optional<QString> &action,
               std::function<void()> onAction, QWidget *parent = nullptr);

    QString icon() const { return m_icon; }
    QString message() const { return m_message; }
    std::optional<QString> action() const { return m_action; }
    bool hasOnAction() const { return bool(m_onAction); }

    void setIcon(const QString &icon);
    void setMessage(const QString &message);
    void setAction(const std::optional<QString> &action);
    void setOnAction(std::function<void()> onAction);

    // The action button, or nullptr while it is not shown.
    QPushButton *actionButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();
    void updateButton();
    void updateAccessibility();

    QString m_icon;
    QString m_message;
    std::optional<QString> m_action;
    std::function<void()> m_onAction;
    SymbolView *m_iconView;
    QLabel *m_messageLabel;
    QPushButton *m_button;
};
