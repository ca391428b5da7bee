/*
 * Builds a vertically centred column: a stretch, then the application's artwork cut into a dimmed
 * circle, then a stretch. If the artwork pixmap fails to load, a symbol in the tertiary text
 * colour takes its place. addLine puts word-wrapped, centred labels just above the bottom stretch,
 * so the lines stack under the image in the order they are added.
 */
#include "LibraryPlaceholder.h"

#include "ui/AppResources.h"
#include "ui/Labels.h"
#include "ui/SymbolView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The artwork fitted into size × size, clipped to a circle, at the opacity.
QPixmap circularArtwork(const QPixmap &source, int size, qreal opacity, qreal pixelRatio)
{
    // The image is scaled in device pixels so the circle stays sharp on high-density screens. For
    // example, size 80 at ratio 2 gives a 160×160 canvas, and a 400×300 source fits to 160×120.
    const QPixmap fitted = source.scaled(QSize(size, size) * pixelRatio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap result(QSize(size, size) * pixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the fitted image on the canvas: a 160×120 image in 160×160 starts at y = 20.
    const QRectF area((result.width() - fitted.width()) / 2.0, (result.height() - fitted.height()) / 2.0,
                      fitted.width(), fitted.height());
    QPainterPath circle;
    // The diameter is the shorter side, so the circle is inscribed in the image and a non-square
    // picture loses its corners and the ends of its long side. For 160×120 the circle is 120
    // across.
    const qreal diameter = std::min(area.width(), area.height());
    circle.addEllipse(QRectF(area.center().x() - diameter / 2, area.center().y() - diameter / 2, diameter, diameter));
    painter.setClipPath(circle);
    painter.setOpacity(opacity);
    painter.drawPixmap(area.topLeft(), fitted);
    painter.end();
    // The ratio is set after painting, so the pixmap reports size × size logical pixels, matching
    // the label's fixed size.
    result.setDevicePixelRatio(pixelRatio);
    return result;
}

} // namespace

LibraryPlaceholder::LibraryPlaceholder(const Artwork &artwork, QWidget *parent)
    : QWidget(parent), m_column(new QVBoxLayout(this))
{
    m_column->setSpacing(12);
    // A stretch above and one below keep the content vertically centred. addLine depends on the
    // bottom stretch staying the last item in the layout.
    m_column->addStretch(1);
    // Runs before the artwork path is loaded, so the pixmap can be read from the registered
    // resources.
    AppResources::ensureRegistered();
    const QPixmap source(AppResources::artworkPath());
    if (!source.isNull()) {
        auto *image = new QLabel(this);
        image->setObjectName(u"artwork"_s);
        image->setPixmap(circularArtwork(source, artwork.size, artwork.opacity, devicePixelRatioF()));
        image->setFixedSize(artwork.size, artwork.size);
        m_column->addWidget(image, 0, Qt::AlignHCenter);
        // Set only on this branch; when the fallback symbol is used it stays false.
        m_showsArtwork = true;
    } else {
        auto *symbol = new SymbolView(artwork.fallbackSymbol, artwork.fallbackSize,
                                      TextStyles::foreground(TextForeground::Tertiary, palette()), this);
        symbol->setObjectName(u"artworkSymbol"_s);
        m_column->addWidget(symbol, 0, Qt::AlignHCenter);
    }
    m_column->addStretch(1);
}

QLabel *LibraryPlaceholder::addLine(TextStyle style, const QColor &color)
{
    QLabel *label = Labels::colored(QString(), style, color, this);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    // Inserting at count() - 1 places the label above the trailing stretch, after the image and
    // after any earlier lines.
    m_column->insertWidget(m_column->count() - 1, label);
    return label;
}

QLabel *LibraryPlaceholder::addLine(TextStyle style, TextForeground level)
{
    QLabel *label = Labels::make(QString(), style, level, this);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    m_column->insertWidget(m_column->count() - 1, label);
    return label;
}

int LibraryPlaceholder::heightForWidth(int width) const
{
    return isVisible() ? QWidget::heightForWidth(width) : -1;
}
