#pragma once

#include <QUrl>
#include <functional>

// Opens web addresses in the browser and files with their default application
// (QDesktopServices). Tests install an opener of their own.
namespace DesktopLinks {

using Opener = std::function<bool(const QUrl &)>;

bool open(const QUrl &url);
// Replaces the desktop for every later open(); an empty opener restores it.
void setOpener(Opener opener);

} // namespace DesktopLinks
