#pragma once

#include "ToastMessage.h"

#include <QObject>
#include <QPointer>
#include <optional>

class QBoxLayout;
class QPropertyAnimation;
class QWidget;
class ToastBanner;

// The toast slot of a view and its presentation: while the slot holds a toast, a banner shows
// it in a place the host keeps for it in one of its layouts (`room`, at `index`), so the banner
// takes room of its own and covers nothing; it fades in and out. When the banner comes into
// view a timer of the toast's duration starts; when it ends it empties the slot, whatever toast
// the slot then holds. Storing another toast while one shows starts no new timer.
class ToastModifier : public QObject
{
    Q_OBJECT

public:
    ToastModifier(QWidget *host, QBoxLayout *room, int index);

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

private:
    void present();
    void dismiss();

    QWidget *m_host;
    QPointer<QBoxLayout> m_room;
    int m_index;
    std::optional<ToastMessage> m_toast;
    ToastBanner *m_banner = nullptr;
    QPropertyAnimation *m_fade = nullptr;
};
