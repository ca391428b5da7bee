#pragma once

#include "PrintService.h"

// The print panel of the print library (lyrantis_print), loaded on the first print so that
// Qt Print Support is not loaded at start.
class DesktopPrintService : public PrintService
{
public:
    // The print library's name for LibraryLoader.
    static QString libraryName();
    // What the user is told when the print library cannot be loaded.
    static QString unavailableText();

    Outcome print(QWidget *parent, const Job &job) override;
};
