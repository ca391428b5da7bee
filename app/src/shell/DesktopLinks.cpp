/*
 * Opens a URL through the override opener when one is set, otherwise through the current seams'
 * UrlOpener, and returns that opener's result.
 */
#include "DesktopLinks.h"

#include "ui/seams/Seams.h"

namespace DesktopLinks {

namespace {
Opener &overridingOpener()
{
    static Opener opener;
    return opener;
}
} // namespace

bool open(const QUrl &url)
{
    if (const Opener &opener = overridingOpener())
        return opener(url);
    return Seams::current().urlOpener().open(url);
}

void setOpener(Opener opener)
{
    overridingOpener() = std::move(opener);
}

} // namespace DesktopLinks
