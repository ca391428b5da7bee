#include "DesktopPrintService.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

bool DesktopPrintService::print(QWidget *parent, const Job &job)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(job.documentName);
    printer.setPageMargins(job.margins, QPageLayout::Point);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Points on the printable area, whatever the printer's resolution.
    const qreal scale = printer.resolution() / 72.0;
    painter.scale(scale, scale);
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
    if (job.paint)
        job.paint(painter, QRectF(QPointF(), area.size()));
    return painter.end();
}
