#pragma once

#include "PrintService.h"

// QPrintDialog and QPrinter.
class DesktopPrintService : public PrintService
{
public:
    bool print(QWidget *parent, const Job &job) override;
};
