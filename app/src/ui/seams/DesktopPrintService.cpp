#include "DesktopPrintService.h"

#include "bridge/AppLog.h"
#include "printing/PrintPanel.h"
#include "ui/LibraryLoader.h"

using namespace Qt::StringLiterals;

QString DesktopPrintService::libraryName()
{
    return u"lyrantis_print"_s;
}

PrintService::Outcome DesktopPrintService::print(QWidget *parent, const Job &job)
{
    static PrintPanel::Function loaded = nullptr;
    if (!loaded) {
        QString error;
        loaded = reinterpret_cast<PrintPanel::Function>(
            LibraryLoader::resolve(libraryName(), PrintPanel::functionName, &error));
        if (!loaded) {
            AppLog::error(u"Printing: "_s + error);
            return {false, unavailableText()};
        }
    }
    return loaded(parent, job);
}

QString DesktopPrintService::unavailableText()
{
    return u"Printing is not available: the print support could not be loaded."_s;
}
