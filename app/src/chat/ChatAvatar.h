#pragma once

#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;
struct AgentInfo;

// The persona's round avatar: the image asset named by the persona, filled into the circle,
// or the "person.crop.circle.fill" symbol in the brand colour when there is no such asset.
class ChatAvatar
{
public:
    ChatAvatar() = delete;

    // The bundled image named so (":/images/<name>.png"), or a null image.
    static QPixmap namedImage(const QString &name);

    static void paint(QPainter *painter, const QRectF &target, const AgentInfo &agent);
    static QPixmap pixmap(const AgentInfo &agent, int size, qreal devicePixelRatio = 1.0);
};
