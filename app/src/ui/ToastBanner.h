#pragma once

#include "ToastMessage.h"

#include <QWidget>

class QLabel;
class SymbolView;

// The drawing of one toast: a symbol in the style's colour and the message (at most two
// lines) on a translucent rounded card with a soft shadow.
class ToastBanner : public QWidget
{
    Q_OBJECT

public:
    explicit ToastBanner(const ToastMessage &toast, QWidget *parent = nullptr);

    const ToastMessage &toast() const { return m_toast; }
    void setToast(const ToastMessage &toast);

    // The symbol and colour of a style.
    static QString symbolName(ToastMessage::Style style);
    static QColor styleColor(ToastMessage::Style style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    ToastMessage m_toast;
    SymbolView *m_iconView;
    QLabel *m_messageLabel;
};
