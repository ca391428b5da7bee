#pragma once

#include <QUrl>
#include <functional>

// Opens web addresses in the browser and files with their default application through
// the installed UrlOpener seam (Seams::current()).
namespace DesktopLinks {

using Opener = std::function<bool(const QUrl &)>;

bool open(const QUrl &url);
// Kept for callers written before the seams: an opener that takes precedence over the
// installed UrlOpener; an empty one removes it. New code installs TestSeams instead.
void setOpener(Opener opener);

} // namespace DesktopLinks
