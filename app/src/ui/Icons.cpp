/*
 * Turns symbol names into icons, pixmaps and painted images through one fixed table that pairs
 * each symbol with a freedesktop theme icon name. Plain icon() prefers the desktop theme's icon
 * and falls back to the bundled SVG drawn by SymbolIconEngine; the tinted paths prefer the bundled
 * SVG, since only it can be recoloured, and fall back to the untinted icon(). Bundled drawings are
 * parsed once and kept per symbol, and tinted pixmaps are shared through QPixmapCache. A name
 * missing from the table yields empty results.
 */
#include "Icons.h"

#include "AppResources.h"
#include "bridge/AppLog.h"
#include "SymbolIconEngine.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct SymbolEntry
{
    QLatin1String symbol;
    QLatin1String themeName;
};

// Symbol name -> freedesktop theme icon name. Every name here has a bundled drawing
// at :/icons/<symbol>.svg.
constexpr SymbolEntry symbolTable[] = {
    {"antenna.radiowaves.left.and.right"_L1, "network-wireless"_L1},
    {"arrow.clockwise"_L1, "view-refresh"_L1},
    {"arrow.down.circle.fill"_L1, "go-down"_L1},
    {"arrow.up.circle.fill"_L1, "go-up"_L1},
    {"arrow.down.doc"_L1, "document-import"_L1},
    {"arrow.left.arrow.right"_L1, "object-flip-horizontal"_L1},
    {"arrow.uturn.backward"_L1, "edit-undo"_L1},
    {"arrow.uturn.forward"_L1, "edit-redo"_L1},
    {"brain"_L1, "applications-science"_L1},
    {"bubble.left.and.bubble.right"_L1, "internet-chat"_L1},
    {"bubble.left.and.text.bubble.right"_L1, "internet-chat"_L1},
    {"checkmark"_L1, "dialog-ok"_L1},
    {"checkmark.circle"_L1, "emblem-default"_L1},
    {"checkmark.circle.fill"_L1, "emblem-default"_L1},
    {"checkmark.seal"_L1, "emblem-checked"_L1},
    {"checkmark.seal.fill"_L1, "emblem-checked"_L1},
    {"checkmark.square.fill"_L1, "checkbox"_L1},
    {"circle.dashed"_L1, "image-loading"_L1},
    {"circle.grid.3x3"_L1, "view-grid"_L1},
    {"clock"_L1, "appointment-soon"_L1},
    {"cpu"_L1, "cpu"_L1},
    {"cup.and.saucer.fill"_L1, "coffee"_L1},
    {"dice"_L1, "roll"_L1},
    {"doc.on.doc"_L1, "edit-copy"_L1},
    {"doc.text"_L1, "text-x-generic"_L1},
    {"dot.radiowaves.left.and.right"_L1, "network-wireless"_L1},
    {"exclamationmark.circle.fill"_L1, "dialog-error"_L1},
    {"exclamationmark.triangle"_L1, "dialog-warning"_L1},
    {"exclamationmark.triangle.fill"_L1, "dialog-warning"_L1},
    {"externaldrive"_L1, "drive-harddisk"_L1},
    {"gearshape"_L1, "preferences-system"_L1},
    {"guitars"_L1, "audio-x-generic"_L1},
    {"hand.tap"_L1, "input-touchpad"_L1},
    {"heart"_L1, "emblem-favorite"_L1},
    {"heart.fill"_L1, "emblem-favorite"_L1},
    {"infinity"_L1, "media-playlist-repeat"_L1},
    {"info.circle"_L1, "dialog-information"_L1},
    {"info.circle.fill"_L1, "dialog-information"_L1},
    {"key"_L1, "dialog-password"_L1},
    {"keyboard"_L1, "input-keyboard"_L1},
    {"line.3.horizontal"_L1, "open-menu"_L1},
    {"link"_L1, "insert-link"_L1},
    {"list.number"_L1, "format-list-ordered"_L1},
    {"lock.shield"_L1, "security-high"_L1},
    {"magnifyingglass"_L1, "edit-find"_L1},
    {"message"_L1, "dialog-messages"_L1},
    {"metronome"_L1, "chronometer"_L1},
    {"music.mic"_L1, "audio-input-microphone"_L1},
    {"music.note"_L1, "audio-x-generic"_L1},
    {"music.note.list"_L1, "view-media-playlist"_L1},
    {"music.note.tv"_L1, "video-display"_L1},
    {"music.quarternote.3"_L1, "audio-x-generic"_L1},
    {"newspaper"_L1, "application-rss+xml"_L1},
    {"pause.circle"_L1, "media-playback-pause"_L1},
    {"pause.fill"_L1, "media-playback-pause"_L1},
    {"pencil"_L1, "document-edit"_L1},
    {"pencil.circle"_L1, "document-edit"_L1},
    {"person.2"_L1, "system-users"_L1},
    {"person.crop.circle"_L1, "avatar-default"_L1},
    {"person.crop.circle.fill"_L1, "avatar-default"_L1},
    {"pianokeys"_L1, "audio-x-midi"_L1},
    {"play.circle"_L1, "media-playback-start"_L1},
    {"play.fill"_L1, "media-playback-start"_L1},
    {"plus"_L1, "list-add"_L1},
    {"plus.circle"_L1, "list-add"_L1},
    {"plus.square.on.square"_L1, "edit-copy"_L1},
    {"questionmark.circle"_L1, "help-browser"_L1},
    {"slash.circle"_L1, "action-unavailable"_L1},
    {"sparkles"_L1, "tools-wizard"_L1},
    {"square"_L1, "checkbox"_L1},
    {"square.and.arrow.up"_L1, "document-export"_L1},
    {"star"_L1, "non-starred"_L1},
    {"star.fill"_L1, "starred"_L1},
    {"stop.fill"_L1, "media-playback-stop"_L1},
    {"terminal"_L1, "utilities-terminal"_L1},
    {"text.alignleft"_L1, "format-justify-left"_L1},
    {"text.badge.plus"_L1, "list-add"_L1},
    {"tray.and.arrow.down"_L1, "document-import"_L1},
    {"tray.and.arrow.up"_L1, "document-export"_L1},
    {"tuningfork"_L1, "audio-x-generic"_L1},
    {"wand.and.rays"_L1, "tools-wizard"_L1},
    {"wand.and.stars"_L1, "tools-wizard"_L1},
    {"wand.and.stars.inverse"_L1, "tools-wizard"_L1},
    {"waveform"_L1, "audio-x-generic"_L1},
    {"waveform.badge.magnifyingglass"_L1, "edit-find"_L1},
    {"waveform.path.ecg"_L1, "utilities-system-monitor"_L1},
    {"xmark"_L1, "window-close"_L1},
    {"xmark.circle"_L1, "dialog-cancel"_L1},
    {"xmark.circle.fill"_L1, "dialog-cancel"_L1},
};

const SymbolEntry *findEntry(const QString &symbol)
{
    // A linear scan over the table with exact matching, so a misspelt symbol is simply not found.
    for (const auto &entry : symbolTable) {
        if (entry.symbol == symbol)
            return &entry;
    }
    return nullptr;
}

// The bundled drawings, read once per symbol (GUI thread only); null for a missing one.
std::shared_ptr<QSvgRenderer> bundledDrawing(const QString &symbol)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    if (const auto it = cache.constFind(symbol); it != cache.cend())
        return it.value();
    AppResources::ensureRegistered();

    std::shared_ptr<QSvgRenderer> drawing;
    // Only symbols in the table are read, so any other name caches a null drawing without touching
    // the resources.
    if (findEntry(symbol)) {
        QFile file(u":/icons/"_s + symbol + u".svg"_s);
        if (file.open(QIODevice::ReadOnly)) {
            auto renderer = std::make_shared<QSvgRenderer>(file.readAll());
            if (renderer->isValid()) {
                renderer->setAspectRatioMode(Qt::KeepAspectRatio);
                drawing = std::move(renderer);
            }
        }
    }
    // A null drawing is cached too, so a symbol whose file is missing or invalid is not read again
    // on later calls.
    cache.insert(symbol, drawing);
    return drawing;
}

// The drawing at `pixels`, centred, every inked pixel in the tint (its alpha kept).
QImage tintedImage(QSvgRenderer &drawing, const QSize &pixels, const QColor &tint)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Starting transparent leaves every pixel the drawing does not cover clear, so the tint below
    // lands only on inked pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing.render(&painter, QRectF(QPointF(), QSizeF(pixels)));
    // SourceIn keeps each pixel's alpha from the drawing and takes its colour from the tint, so
    // antialiased edges fade in the tint rather than in the drawing's own colours.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
    return image;
}

} // namespace

QIcon Icons::icon(const QString &symbol)
{
    const SymbolEntry *entry = findEntry(symbol);
    if (!entry) {
        // A name missing from the table is a fault of the code: said once, not silently blank.
        static QSet<QString> reported;
        // An empty name returns an empty icon without a log line; each unknown name is logged only
        // on its first request.
        if (!symbol.isEmpty() && !reported.contains(symbol)) {
            reported.insert(symbol);
            AppLog::error(u"No drawing for the symbol \""_s + symbol + u'"');
        }
        return {};
    }
    const QString themeName = entry->themeName;
    // The desktop theme's icon wins when the theme has the name; the bundled drawing is used only
    // where it lacks it.
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    if (hasBundledSymbol(symbol))
        return QIcon(new SymbolIconEngine(symbol, std::nullopt));
    return {};
}

QIcon Icons::icon(const QString &symbol, const QColor &tint)
{
    // The bundled drawing is tried first because a theme icon cannot take the tint; without one,
    // the untinted icon() result is returned.
    if (hasBundledSymbol(symbol))
        return QIcon(new SymbolIconEngine(symbol, tint));
    return icon(symbol);
}

QPixmap Icons::pixmap(const QString &symbol, int size, const QColor &tint, qreal devicePixelRatio)
{
    if (size <= 0)
        return {};
    // The pixmap is built in device pixels: size 16 at ratio 1.5 gives 24 by 24.
    const QSize pixels = (QSizeF(size, size) * devicePixelRatio).toSize();
    if (auto drawing = bundledDrawing(symbol)) {
        // The key holds the symbol, the tint's RGBA in hex and the pixel width, so each tint and
        // resolution is cached apart; the height is left out because the size is square.
        const QString key = u"lyrantis-symbol:"_s + symbol + u':' + QString::number(tint.rgba(), 16) + u':'
            + QString::number(pixels.width());
        QPixmap result;
        if (!QPixmapCache::find(key, &result)) {
            result = QPixmap::fromImage(tintedImage(*drawing, pixels, tint));
            QPixmapCache::insert(key, result);
        }
        // The ratio is not part of the key, so it is set on each result after the lookup.
        result.setDevicePixelRatio(devicePixelRatio);
        return result;
    }
    const QIcon fallback = icon(symbol);
    if (fallback.isNull())
        return {};
    // The fallback icon is asked for the logical size at this ratio, and the ratio is set on the
    // result as on the bundled path.
    QPixmap result = fallback.pixmap(QSize(size, size), devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

bool Icons::paint(QPainter *painter, const QRectF &target, const QString &symbol, const QColor &tint)
{
    // An empty target draws nothing and only reports whether the symbol is in the table.
    if (target.isEmpty())
        return findEntry(symbol) != nullptr;
    if (auto drawing = bundledDrawing(symbol)) {
        // Drawn at the device's resolution, so it stays sharp on scaled painters and screens.
        const QTransform &world = painter->worldTransform();
        // The scale is the device ratio times the larger axis scale of the world transform; with
        // ratio 2 and a transform scaling by 1.5, a 16 by 16 target is rendered at 48 by 48 and
        // drawn back into the target.
        const qreal scale = painter->device()->devicePixelRatioF()
            * std::max(std::hypot(world.m11(), world.m12()), std::hypot(world.m21(), world.m22()));
        // The scale is held at 1 or more so the image never has fewer pixels than the target, and
        // the size at 1 by 1 or more so tiny targets still render.
        const QSize pixels = (target.size() * std::max<qreal>(scale, 1.0)).toSize().expandedTo(QSize(1, 1));
        painter->drawImage(target, tintedImage(*drawing, pixels, tint));
        return true;
    }
    const QIcon fallback = icon(symbol);
    if (fallback.isNull())
        return false;
    // The theme icon draws into the target rounded out to whole pixels.
    fallback.paint(painter, target.toAlignedRect());
    return true;
}

QString Icons::themeIconName(const QString &symbol)
{
    const SymbolEntry *entry = findEntry(symbol);
    return entry ? QString(entry->themeName) : QString();
}

bool Icons::hasBundledSymbol(const QString &symbol)
{
    // The first call for a symbol loads and caches its drawing; later calls hit the cache.
    return bundledDrawing(symbol) != nullptr;
}

QStringList Icons::symbolNames()
{
    QStringList names;
    // Names come in table order.
    for (const auto &entry : symbolTable)
        names.append(entry.symbol);
    return names;
}
