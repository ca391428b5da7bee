#pragma once

// Finds widgets the way a user (or assistive technology) names them.

#include <QList>
#include <QString>
#include <QTextDocument>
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

// The text a tooltip shows: Qt renders a tooltip as markup when it looks like markup (an
// embedded image shows as the object replacement character).
inline QString shownToolTip(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

// Text from outside the program that would be rendered as markup, with a live link.
inline QString hostileText()
{
    using namespace Qt::StringLiterals;
    return u"<a href=\"file:///etc/passwd\">x</a><img src=\"file:///x\"><b>y</b>"_s;
}

} // namespace TestKit
