#include "DesktopClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void DesktopClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(text);
}

QString DesktopClipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}
