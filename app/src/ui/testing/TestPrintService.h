#pragma once

#include "ui/seams/PrintService.h"

#include <QImage>
#include <QList>

// Records print jobs and answers with `result` (false: the user cancelled the panel), or
// fails with `failure` when it is set.
class TestPrintService : public PrintService
{
public:
    QList<Job> jobs;
    bool result = true;
    QString failure;

    Outcome print(QWidget *parent, const Job &job) override;

    // The job's page drawn on a white US Letter sheet (612 × 792 points) at `scale` pixels a
    // point, inside the job's margins (`index`: the page of a job of several).
    static QImage render(const Job &job, qreal scale = 1.0, int index = 0);
    // The pages of the job on that sheet (1 without pageCount).
    static int pageCount(const Job &job);
};
