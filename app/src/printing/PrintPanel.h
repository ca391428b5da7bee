#pragma once

#include "ui/seams/PrintService.h"

#include <QObject>

// The print panel on Qt Print Support: QPrintDialog and QPrinter. The print library's
// (lyrantis_print) one object; that library alone links Qt Print Support and is loaded when
// the user first prints.
class PrintPanel : public QObject, public PrintService
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.zarvella.Lyrantis.PrintService/1.0")
    Q_INTERFACES(PrintService)

public:
    // Shows the panel for the job and prints it.
    Outcome print(QWidget *parent, const Job &job) override;
};
