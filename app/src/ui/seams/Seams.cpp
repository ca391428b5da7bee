/*
 * Builds Seams bundles and keeps the one installed for the process. current() falls back to the
 * desktop implementations until install() stores a copy, and copies share the same
 * implementations.
 */
#include "Seams.h"

#include "DesktopClipboard.h"
#include "DesktopFileDialogs.h"
#include "DesktopMessageBoxes.h"
#include "DesktopPrintService.h"
#include "DesktopUrlOpener.h"

#include <optional>

namespace {

// GUI thread only, like every widget that uses it.
std::optional<Seams> &installed()
{
    // Function-local static: created on first use, empty until install() or the first current().
    static std::optional<Seams> seams;
    return seams;
}

} // namespace

Seams::Seams(std::shared_ptr<FileDialogs> fileDialogs, std::shared_ptr<MessageBoxes> messageBoxes,
             std::shared_ptr<Clipboard> clipboard, std::shared_ptr<UrlOpener> urlOpener,
             std::shared_ptr<PrintService> printService)
    : m_fileDialogs(std::move(fileDialogs)),
      m_messageBoxes(std::move(messageBoxes)),
      m_clipboard(std::move(clipboard)),
      m_urlOpener(std::move(urlOpener)),
      m_printService(std::move(printService))
{
    // Every accessor dereferences its pointer, so none may be null.
    Q_ASSERT(m_fileDialogs && m_messageBoxes && m_clipboard && m_urlOpener && m_printService);
}

Seams Seams::desktop()
{
    return Seams(std::make_shared<DesktopFileDialogs>(), std::make_shared<DesktopMessageBoxes>(),
                 std::make_shared<DesktopClipboard>(), std::make_shared<DesktopUrlOpener>(),
                 std::make_shared<DesktopPrintService>());
}

Seams Seams::current()
{
    std::optional<Seams> &seams = installed();
    if (!seams)
        seams = desktop();
    // Answers a copy; a later install() does not change Seams already handed out.
    return *seams;
}

void Seams::install(const Seams &seams)
{
    installed() = seams;
}
