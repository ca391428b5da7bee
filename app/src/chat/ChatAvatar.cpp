/*
 * Draws a persona's round avatar. namedImage loads a bundled PNG by name and memoises it. paint
 * clips that image to a circle in the target, or draws a symbol when the image is null. pixmap
 * renders paint into a transparent square at a device pixel ratio.
 */
#include "ChatAvatar.h"

#include "bridge/records/AgentInfo.h"
#include "ui/AppResources.h"
#include "ui/Color.h"
#include "ui/Icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

QPixmap ChatAvatar::namedImage(const QString &name)
{
    // Results are kept for the life of the process, null ones included, so a missing asset or an
    // empty name is looked up only once.
    static QHash<QString, QPixmap> cache;
    if (const auto found = cache.constFind(name); found != cache.cend())
        return *found;
    AppResources::ensureRegistered();
    const QString path = u":/images/"_s + name + u".png"_s;
    QPixmap image;
    if (!name.isEmpty() && QFile::exists(path))
        image.load(path);
    cache.insert(name, image);
    return image;
}

void ChatAvatar::paint(QPainter *painter, const QRectF &target, const AgentInfo &agent)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap image = namedImage(agent.avatarImage);
    if (!image.isNull()) {
        // Aspect fill: the shorter side fills the circle, the overflow is cut off.
        QPainterPath circle;
        circle.addEllipse(target);
        painter->setClipPath(circle);
        // For example, a 200×100 image in a 28×28 target scales to 56×28 and is centred, so 14 px
        // on each side fall outside the clip.
        const QSizeF size = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
        QRectF source(QPointF(), size);
        source.moveCenter(target.center());
        painter->drawPixmap(source, image, QRectF(image.rect()));
    } else {
        Icons::paint(painter, target, u"person.crop.circle.fill"_s, Color::brandAccent());
    }
    painter->restore();
}

QPixmap ChatAvatar::pixmap(const AgentInfo &agent, int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRectF(0, 0, size, size), agent);
    return pixmap;
}
