#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>

// One short notification for the toast slot at the bottom of a main window. Two toasts
// are the same toast exactly when their ids are equal.
struct ToastMessage
{
    enum class Style { success, error, info };

    static constexpr double defaultDuration = 3.0;

    ToastMessage() = default;
    ToastMessage(const QString &message, Style style, double duration = defaultDuration)
        : id(QUuid::createUuid()), message(message), style(style), duration(duration)
    { }

    QUuid id;
    QString message;
    Style style = Style::info;
    double duration = defaultDuration; // seconds

    friend bool operator==(const ToastMessage &a, const ToastMessage &b) { return a.id == b.id; }
    friend bool operator!=(const ToastMessage &a, const ToastMessage &b) { return !(a == b); }
};

Q_DECLARE_METATYPE(ToastMessage)
