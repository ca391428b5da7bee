// Renders the application's SVG icon to a square PNG: render_icon <in.svg> <size> <out.png>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // Exit status 2 means a wrong argument count; 1 means a bad size, an unreadable SVG or a
    // failed write.
    if (argc != 4) {
        std::fputs("usage: render_icon <in.svg> <size> <out.png>\n", stderr);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    bool ok = false;
    // toInt clears ok for non-numeric text: "256" gives 256, while "abc" gives 0 with ok false.
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    const QString output = QString::fromLocal8Bit(argv[3]);

    QSvgRenderer renderer(input);
    if (!ok || size <= 0 || !renderer.isValid()) {
        std::fprintf(stderr, "render_icon: cannot render %s at size %s\n", argv[1], argv[2]);
        return 1;
    }
    // The image starts fully transparent, so anything the SVG does not paint stays clear in the
    // PNG.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The SVG is drawn into the whole size by size square.
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    if (!image.save(output, "PNG")) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
