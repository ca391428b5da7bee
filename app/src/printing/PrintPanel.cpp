/*
 * Runs one print job. It shows the print dialog over a high-resolution printer set up with the
 * job's name and margins, then paints the job in points, either page by page or in one paint call.
 * A cancelled dialog returns a default outcome, and a printer that fails to begin, to start a page
 * or to finish returns failure with a message.
 */
#include "PrintPanel.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::StringLiterals;

PrintService::Outcome PrintPanel::print(QWidget *parent, const Job &job)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(job.documentName);
    printer.setPageMargins(job.margins, QPageLayout::Point);
    QPrintDialog dialog(&printer, parent);
    // With a parent the dialog blocks only that window, and without one it blocks the whole
    // application.
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QPainter painter;
    if (!painter.begin(&printer))
        return {false, u"The printer could not be started."_s};
    // Points on the printable area, whatever the printer's resolution.
    const qreal scale = printer.resolution() / 72.0;
    painter.scale(scale, scale);
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
    const QRectF page(QPointF(), area.size());
    if (job.paintPage) {
        // Without a page counter a page-by-page job prints exactly one page.
        const int pages = job.pageCount ? job.pageCount(page) : 1;
        for (int index = 0; index < pages; ++index) {
            // A new page is started only between pages, never before the first one.
            if (index > 0 && !printer.newPage())
                return {false, u"The printer stopped before the last page."_s};
            job.paintPage(painter, page, index);
        }
    } else if (job.paint) {
        job.paint(painter, page);
    }
    if (!painter.end())
        return {false, u"The printer could not finish the song."_s};
    return {true, {}};
}
