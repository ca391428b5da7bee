#pragma once

#include "TextStyles.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class SymbolView;


// A failure said where the user acted: a warning symbol, the message in the error colour
// and, when one is set, an action button (Retry) at its trailing edge. Hidden while it has no
// failure. Shown, it is scrolled into view in every scroll area around it (the keyboard focus
// stays where it is) and announced to assistive technology as an alert. It stays until its
// owner clears it: the user's next act or the next success of the same area.
//
// Screens that keep a label of their own for a failure use reveal() and announce() on it.
class FailureNotice : public QWidget
{
    Q_OBJECT

public:
    explicit FailureNotice(QWidget *parent = nullptr);

    // Shows the failure (replacing one shown), brings it into view and announces it.
    void showFailure(const QString &text);
    // Hides the failure; a later showFailure() announces again.
    void clearFailure();
    // Shows the failure when there is one, clears it otherwise.
    void setFailure(const std::optional<QString> &text);

    bool hasFailure() const { return !m_text.isEmpty(); }
    QString text() const { return m_text; }
    QLabel *label() const { return m_label; }

    // The action offered beside the failure (e.g. "Retry"); an empty title removes it.
    void setAction(const QString &title, std::function<void()> onAction);
    // The action button, or nullptr while none is offered.
    QPushButton *actionButton() const;

    // The text style the failure is said in (Callout unless set).
    void setTextStyle(TextStyle style);

    // The colour failures are said in.
    static QColor errorColor();

    // Scrolls every scroll area around the widget so that it shows, once pending layouts have
    // settled; the focus is not moved. Does nothing for a hidden widget.
    static void reveal(QWidget *widget);
    // Sends an alert for the widget (its accessible name, or a label's text) to assistive
    // technology: the widget takes the alert role and is said as shown.
    static void announce(QWidget *widget);

private:
    static void sendAlert(QWidget *widget, bool sayShown);
    static void scrollIntoView(QWidget *widget);

    QString m_text;
    std::function<void()> m_onAction;
    SymbolView *m_symbol;
    QLabel *m_label;
    QPushButton *m_button;
};
