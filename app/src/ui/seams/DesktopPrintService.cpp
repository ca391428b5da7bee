#include "DesktopPrintService.h"

#include "bridge/AppLog.h"
#include "ui/LibraryLoader.h"

using namespace Qt::StringLiterals;

QString DesktopPrintService::libraryName()
{
    return u"lyrantis_print"_s;
}

bool DesktopPrintService::print(QWidget *parent, const Job &job)
{
    QString error;
    PrintService *panel = LibraryLoader::load<PrintService>(libraryName(), &error);
    if (!panel) {
        AppLog::error(u"Printing: "_s + error);
        return false;
    }
    return panel->print(parent, job);
}
