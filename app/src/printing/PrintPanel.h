#pragma once

#include "ui/seams/PrintService.h"

// The print panel on Qt Print Support: QPrintDialog and QPrinter. Made by the print library
// (lyrantis_print), which alone links Qt Print Support, loaded when the user first prints.
class PrintPanel
{
public:
    // The library's one export, named functionName: shows the panel for the job and prints it.
    using Function = PrintService::Outcome (*)(QWidget *parent, const PrintService::Job &job);
    static constexpr const char *functionName = "lyrantisPrintJob";

    PrintPanel() = delete;

    static PrintService::Outcome print(QWidget *parent, const PrintService::Job &job);
};
