#pragma once

#include "Clipboard.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "PrintService.h"
#include "UrlOpener.h"

#include <memory>

// The side effects that would block or leak out of a test: file dialogs, alerts, the
// clipboard, opening URLs and printing. Screens take a Seams in their constructor (or
// read Seams::current()); the application runs on the desktop ones, and tests install
// their own (ui/testing/TestSeams). Copies share the same implementations.
class Seams
{
public:
    Seams(std::shared_ptr<FileDialogs> fileDialogs, std::shared_ptr<MessageBoxes> messageBoxes,
          std::shared_ptr<Clipboard> clipboard, std::shared_ptr<UrlOpener> urlOpener,
          std::shared_ptr<PrintService> printService);

    // The Qt implementations.
    static Seams desktop();
    // The installed seams; the desktop ones until install() is called.
    static Seams current();
    static void install(const Seams &seams);

    FileDialogs &fileDialogs() const { return *m_fileDialogs; }
    MessageBoxes &messageBoxes() const { return *m_messageBoxes; }
    Clipboard &clipboard() const { return *m_clipboard; }
    UrlOpener &urlOpener() const { return *m_urlOpener; }
    PrintService &printService() const { return *m_printService; }

private:
    std::shared_ptr<FileDialogs> m_fileDialogs;
    std::shared_ptr<MessageBoxes> m_messageBoxes;
    std::shared_ptr<Clipboard> m_clipboard;
    std::shared_ptr<UrlOpener> m_urlOpener;
    std::shared_ptr<PrintService> m_printService;
};
