#pragma once

#include <QMarginsF>
#include <QObject>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;
class QWidget;

// Printing through the print panel (which also offers PDF output). The print library offers
// the panel through this interface.
class PrintService
{
public:
    struct Job
    {
        QString documentName;
        // Page margins in points.
        QMarginsF margins{36, 36, 36, 36};
        // Draws one page; the painter's unit is the point and page is the printable area
        // with its top-left corner at the origin.
        std::function<void(QPainter &painter, const QRectF &page)> paint;
        // For a document of several pages: how many pages fit the printable area, and
        // the drawing of each (used instead of paint when set).
        std::function<int(const QRectF &page)> pageCount;
        std::function<void(QPainter &painter, const QRectF &page, int index)> paintPage;
    };

    // How a print ended: printed, cancelled by the user (neither printed nor failed), or failed
    // with a sentence for the user.
    struct Outcome
    {
        bool printed = false;
        QString failure;

        bool failed() const { return !failure.isEmpty(); }
    };

    virtual ~PrintService() = default;

    // Shows the print panel for the job and prints it.
    virtual Outcome print(QWidget *parent, const Job &job) = 0;
};

Q_DECLARE_INTERFACE(PrintService, "com.zarvella.Lyrantis.PrintService/1.0")
