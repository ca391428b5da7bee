/*
 * Loads the print library through LibraryLoader on each print call and hands the job to the
 * PrintService it provides. A load failure is logged and returned as a failed Outcome.
 */
#include "DesktopPrintService.h"

#include "bridge/AppLog.h"
#include "ui/LibraryLoader.h"

using namespace Qt::StringLiterals;

QString DesktopPrintService::libraryName()
{
    return u"lyrantis_print"_s;
}

PrintService::Outcome DesktopPrintService::print(QWidget *parent, const Job &job)
{
    QString error;
    PrintService *panel = LibraryLoader::load<PrintService>(libraryName(), &error);
    if (!panel) {
        AppLog::error(u"Printing: "_s + error);
        return {false, unavailableText()};
    }
    return panel->print(parent, job);
}

QString DesktopPrintService::unavailableText()
{
    return u"Printing is not available: the print support could not be loaded."_s;
}
