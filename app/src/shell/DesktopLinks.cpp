#include "DesktopLinks.h"

#include <QDesktopServices>

namespace DesktopLinks {

namespace {
Opener &currentOpener()
{
    static Opener opener;
    return opener;
}
} // namespace

bool open(const QUrl &url)
{
    if (const Opener &opener = currentOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

void setOpener(Opener opener)
{
    currentOpener() = std::move(opener);
}

} // namespace DesktopLinks
