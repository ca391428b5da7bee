#pragma once

// Finds widgets the way a user (or assistive technology) names them.

#include <QList>
#include <QString>
#include <QWidget>

namespace TestKit {

// The widgets under root whose accessible name is `name`.
template <typename T = QWidget>
QList<T *> findAllByAccessibleName(const QWidget *root, const QString &name)
{
    QList<T *> found;
    for (T *widget : root->findChildren<T *>()) {
        if (widget->accessibleName() == name)
            found.append(widget);
    }
    return found;
}

template <typename T = QWidget>
T *findByAccessibleName(const QWidget *root, const QString &name)
{
    const QList<T *> found = findAllByAccessibleName<T>(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

// A visible widget (every ancestor up to root shown) with the accessible name.
template <typename T = QWidget>
T *findShownByAccessibleName(const QWidget *root, const QString &name)
{
    for (T *widget : findAllByAccessibleName<T>(root, name)) {
        if (widget->isVisibleTo(const_cast<QWidget *>(root)))
            return widget;
    }
    return nullptr;
}

} // namespace TestKit
