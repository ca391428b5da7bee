#include "Icons.h"

#include "AppResources.h"
#include "SymbolIconEngine.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <memory>

namespace {

struct SymbolEntry
{
    QLatin1String symbol;
    QLatin1String themeName;
};

// Symbol name -> freedesktop theme icon name. Every name here has a bundled drawing
// at :/icons/<symbol>.svg.
constexpr SymbolEntry symbolTable[] = {
    {QLatin1String("antenna.radiowaves.left.and.right"), QLatin1String("network-wireless")},
    {QLatin1String("arrow.clockwise"), QLatin1String("view-refresh")},
    {QLatin1String("arrow.down.circle.fill"), QLatin1String("go-down")},
    {QLatin1String("arrow.down.doc"), QLatin1String("document-import")},
    {QLatin1String("arrow.left.arrow.right"), QLatin1String("object-flip-horizontal")},
    {QLatin1String("arrow.uturn.backward"), QLatin1String("edit-undo")},
    {QLatin1String("arrow.uturn.forward"), QLatin1String("edit-redo")},
    {QLatin1String("brain"), QLatin1String("applications-science")},
    {QLatin1String("bubble.left.and.bubble.right"), QLatin1String("internet-chat")},
    {QLatin1String("bubble.left.and.text.bubble.right"), QLatin1String("internet-chat")},
    {QLatin1String("checkmark"), QLatin1String("dialog-ok")},
    {QLatin1String("checkmark.circle"), QLatin1String("emblem-default")},
    {QLatin1String("checkmark.circle.fill"), QLatin1String("emblem-default")},
    {QLatin1String("checkmark.seal"), QLatin1String("emblem-checked")},
    {QLatin1String("checkmark.seal.fill"), QLatin1String("emblem-checked")},
    {QLatin1String("checkmark.square.fill"), QLatin1String("checkbox")},
    {QLatin1String("circle.dashed"), QLatin1String("image-loading")},
    {QLatin1String("circle.grid.3x3"), QLatin1String("view-grid")},
    {QLatin1String("clock"), QLatin1String("appointment-soon")},
    {QLatin1String("cpu"), QLatin1String("cpu")},
    {QLatin1String("cup.and.saucer.fill"), QLatin1String("coffee")},
    {QLatin1String("doc.on.doc"), QLatin1String("edit-copy")},
    {QLatin1String("doc.text"), QLatin1String("text-x-generic")},
    {QLatin1String("dot.radiowaves.left.and.right"), QLatin1String("network-wireless")},
    {QLatin1String("exclamationmark.circle.fill"), QLatin1String("dialog-error")},
    {QLatin1String("exclamationmark.triangle"), QLatin1String("dialog-warning")},
    {QLatin1String("exclamationmark.triangle.fill"), QLatin1String("dialog-warning")},
    {QLatin1String("externaldrive"), QLatin1String("drive-harddisk")},
    {QLatin1String("gearshape"), QLatin1String("preferences-system")},
    {QLatin1String("guitars"), QLatin1String("audio-x-generic")},
    {QLatin1String("hand.tap"), QLatin1String("input-touchpad")},
    {QLatin1String("heart"), QLatin1String("emblem-favorite")},
    {QLatin1String("heart.fill"), QLatin1String("emblem-favorite")},
    {QLatin1String("info.circle.fill"), QLatin1String("dialog-information")},
    {QLatin1String("key"), QLatin1String("dialog-password")},
    {QLatin1String("keyboard"), QLatin1String("input-keyboard")},
    {QLatin1String("link"), QLatin1String("insert-link")},
    {QLatin1String("list.number"), QLatin1String("format-list-ordered")},
    {QLatin1String("lock.shield"), QLatin1String("security-high")},
    {QLatin1String("message"), QLatin1String("dialog-messages")},
    {QLatin1String("metronome"), QLatin1String("chronometer")},
    {QLatin1String("music.note"), QLatin1String("audio-x-generic")},
    {QLatin1String("music.note.list"), QLatin1String("view-media-playlist")},
    {QLatin1String("music.note.tv"), QLatin1String("video-display")},
    {QLatin1String("newspaper"), QLatin1String("application-rss+xml")},
    {QLatin1String("pause.circle"), QLatin1String("media-playback-pause")},
    {QLatin1String("pause.fill"), QLatin1String("media-playback-pause")},
    {QLatin1String("pencil"), QLatin1String("document-edit")},
    {QLatin1String("pencil.circle"), QLatin1String("document-edit")},
    {QLatin1String("person.2"), QLatin1String("system-users")},
    {QLatin1String("person.crop.circle"), QLatin1String("avatar-default")},
    {QLatin1String("pianokeys"), QLatin1String("audio-x-midi")},
    {QLatin1String("play.circle"), QLatin1String("media-playback-start")},
    {QLatin1String("play.fill"), QLatin1String("media-playback-start")},
    {QLatin1String("plus"), QLatin1String("list-add")},
    {QLatin1String("plus.circle"), QLatin1String("list-add")},
    {QLatin1String("questionmark.circle"), QLatin1String("help-browser")},
    {QLatin1String("sparkles"), QLatin1String("tools-wizard")},
    {QLatin1String("square.and.arrow.up"), QLatin1String("document-export")},
    {QLatin1String("star"), QLatin1String("non-starred")},
    {QLatin1String("star.fill"), QLatin1String("starred")},
    {QLatin1String("terminal"), QLatin1String("utilities-terminal")},
    {QLatin1String("text.alignleft"), QLatin1String("format-justify-left")},
    {QLatin1String("wand.and.rays"), QLatin1String("tools-wizard")},
    {QLatin1String("wand.and.stars"), QLatin1String("tools-wizard")},
    {QLatin1String("wand.and.stars.inverse"), QLatin1String("tools-wizard")},
    {QLatin1String("waveform"), QLatin1String("audio-x-generic")},
    {QLatin1String("waveform.badge.magnifyingglass"), QLatin1String("edit-find")},
    {QLatin1String("waveform.path.ecg"), QLatin1String("utilities-system-monitor")},
    {QLatin1String("xmark"), QLatin1String("window-close")},
    {QLatin1String("xmark.circle"), QLatin1String("dialog-cancel")},
    {QLatin1String("xmark.circle.fill"), QLatin1String("dialog-cancel")},
};

const SymbolEntry *findEntry(const QString &symbol)
{
    for (const auto &entry : symbolTable) {
        if (entry.symbol == symbol)
            return &entry;
    }
    return nullptr;
}

// Parsed drawings, read once per symbol (GUI thread only).
std::shared_ptr<const SvgSymbol> bundledSymbol(const QString &symbol)
{
    static QHash<QString, std::shared_ptr<const SvgSymbol>> cache;
    if (const auto it = cache.constFind(symbol); it != cache.cend())
        return it.value();
    AppResources::ensureRegistered();

    std::shared_ptr<const SvgSymbol> parsed;
    if (findEntry(symbol)) {
        QFile file(QStringLiteral(":/icons/") + symbol + QStringLiteral(".svg"));
        if (file.open(QIODevice::ReadOnly)) {
            auto drawing = std::make_shared<SvgSymbol>(SvgSymbol::parse(file.readAll()));
            if (!drawing->isNull())
                parsed = std::move(drawing);
        }
    }
    cache.insert(symbol, parsed);
    return parsed;
}

} // namespace

QIcon Icons::icon(const QString &symbol)
{
    const SymbolEntry *entry = findEntry(symbol);
    if (!entry)
        return {};
    const QString themeName = entry->themeName;
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    if (auto drawing = bundledSymbol(symbol))
        return QIcon(new SymbolIconEngine(std::move(drawing), std::nullopt));
    return {};
}

QIcon Icons::icon(const QString &symbol, const QColor &tint)
{
    if (auto drawing = bundledSymbol(symbol))
        return QIcon(new SymbolIconEngine(std::move(drawing), tint));
    return icon(symbol);
}

QPixmap Icons::pixmap(const QString &symbol, int size, const QColor &tint, qreal devicePixelRatio)
{
    if (size <= 0)
        return {};
    const QSize pixels = (QSizeF(size, size) * devicePixelRatio).toSize();
    QPixmap result(pixels);
    result.fill(Qt::transparent);
    if (auto drawing = bundledSymbol(symbol)) {
        QPainter painter(&result);
        drawing->render(&painter, QRectF(QPointF(), QSizeF(pixels)), tint);
    } else {
        const QIcon fallback = icon(symbol);
        if (fallback.isNull())
            return {};
        result = fallback.pixmap(QSize(size, size), devicePixelRatio);
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

bool Icons::paint(QPainter *painter, const QRectF &target, const QString &symbol, const QColor &tint)
{
    if (auto drawing = bundledSymbol(symbol)) {
        drawing->render(painter, target, tint);
        return true;
    }
    const QIcon fallback = icon(symbol);
    if (fallback.isNull())
        return false;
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
    return bundledSymbol(symbol) != nullptr;
}

QStringList Icons::symbolNames()
{
    QStringList names;
    for (const auto &entry : symbolTable)
        names.append(entry.symbol);
    return names;
}
