#pragma once

#include <QUrl>

// Opens web addresses in the browser and files with their default application.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // False when nothing could open it.
    virtual bool open(const QUrl &url) = 0;
};
