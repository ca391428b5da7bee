#pragma once

#include "PrintService.h"

// The print panel of the print library (lyrantis_print), loaded on the first print so that
// Qt Print Support is not loaded at start.
class DesktopPrintService : public PrintService
{
public:
    // The print library's name for LibraryLoader.
    static QString libraryName();

    bool print(QWidget *parent, const Job &job) override;
};
