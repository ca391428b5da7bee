/*
 * Records print jobs and answers with a preset outcome, and draws a job's pages offscreen on a US
 * Letter sheet for inspection.
 */
#include "TestPrintService.h"

#include <QPainter>

PrintService::Outcome TestPrintService::print(QWidget *, const Job &job)
{
    jobs.append(job);
    // A set failure wins over result.
    if (!failure.isEmpty())
        return {false, failure};
    return {result, {}};
}

QImage TestPrintService::render(const Job &job, qreal scale, int index)
{
    const QSizeF sheet(612, 792);
    // At scale 2 the image is 1224 × 1584 pixels.
    QImage image((sheet * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    painter.translate(job.margins.left(), job.margins.top());
    // With the default 36-point margins the page is 540 × 720 points.
    const QRectF page(0, 0, sheet.width() - job.margins.left() - job.margins.right(),
                      sheet.height() - job.margins.top() - job.margins.bottom());
    // paintPage wins when set; with neither callback the sheet stays white.
    if (job.paintPage)
        job.paintPage(painter, page, index);
    else if (job.paint)
        job.paint(painter, page);
    return image;
}

int TestPrintService::pageCount(const Job &job)
{
    // Without both paintPage and pageCount the job counts as one page.
    if (!job.paintPage || !job.pageCount)
        return 1;
    const QSizeF sheet(612, 792);
    return job.pageCount(QRectF(0, 0, sheet.width() - job.margins.left() - job.margins.right(),
                                sheet.height() - job.margins.top() - job.margins.bottom()));
}
