/*
 * Declares the desktop UrlOpener, answering whether the URL could be opened.
 */
#pragma once

#include "UrlOpener.h"

// QDesktopServices::openUrl.
class DesktopUrlOpener : public UrlOpener
{
public:
    bool open(const QUrl &url) override;
};
