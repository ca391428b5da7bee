#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;

// Symbols by name ("wand.and.stars", "checkmark.circle.fill" …): one table maps each name
// to a freedesktop theme icon, and every name has a bundled monochrome drawing as fallback.
class Icons
{
public:
    Icons() = delete;

    // The theme's icon when the desktop theme has it, else the bundled symbol drawn in the
    // palette's text colour. An unknown name gives a null icon (and an error line, once per name).
    static QIcon icon(const QString &symbol);
    // The bundled symbol in one colour (the way symbols are tinted on screen); falls back
    // to the theme icon only when no drawing is bundled.
    static QIcon icon(const QString &symbol, const QColor &tint);
    // The tinted symbol as a pixmap of size × size logical pixels at the given pixel ratio.
    static QPixmap pixmap(const QString &symbol, int size, const QColor &tint, qreal devicePixelRatio = 1.0);

    // Draws the tinted symbol into target (keeping its aspect ratio); false for an unknown one.
    static bool paint(QPainter *painter, const QRectF &target, const QString &symbol, const QColor &tint);

    // The freedesktop icon name for a symbol, or an empty text for an unknown one.
    static QString themeIconName(const QString &symbol);
    // Whether a drawing for the symbol is bundled with the application.
    static bool hasBundledSymbol(const QString &symbol);
    // Every symbol name of the table.
    static QStringList symbolNames();
};
