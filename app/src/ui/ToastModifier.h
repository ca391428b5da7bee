#pragma once

#include "ToastMessage.h"

#include <QObject>
#include <QPointer>
#include <optional>

class QPropertyAnimation;
class QWidget;
class ToastBanner;

// The toast slot of a view and its presentation: while the slot holds a toast, a banner
// shows it 12 pixels above the host's bottom edge. When the banner comes into view a timer
// of the toast's duration starts; when it ends it empties the slot, whatever toast the slot
// then holds. Storing another toast while one shows starts no new timer.
class ToastModifier : public QObject
{
    Q_OBJECT

public:
    explicit ToastModifier(QWidget *host);

    std::optional<ToastMessage> toast() const { return m_toast; }
    // Stores a toast (a new one needs a fresh id) or empties the slot.
    void setToast(const std::optional<ToastMessage> &toast);

    // The banner while a toast is shown, else nullptr.
    ToastBanner *banner() const;

    // The time a timer waits for a toast: its duration, or the default for a duration that
    // is not a finite number; never negative.
    static int timerMilliseconds(double duration);

Q_SIGNALS:
    void toastChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void present();
    void dismiss();
    void place();
    QPoint shownPosition() const;
    QPoint hiddenPosition() const;

    QWidget *m_host;
    std::optional<ToastMessage> m_toast;
    ToastBanner *m_banner = nullptr;
    QPropertyAnimation *m_slide = nullptr;
    QPropertyAnimation *m_fade = nullptr;
};
