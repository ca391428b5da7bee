#pragma once

#include "ui/TextStyles.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

// A centred column between flexible spaces: the application's artwork in a circle, dimmed
// (or a symbol when the artwork is missing), then lines of text.
class LibraryPlaceholder : public QWidget
{
    Q_OBJECT

public:
    struct Artwork
    {
        int size; // the square the artwork is fitted into
        qreal opacity;
        QString fallbackSymbol;
        int fallbackSize;
    };

    LibraryPlaceholder(const Artwork &artwork, QWidget *parent = nullptr);

    QLabel *addLine(TextStyle style, const QColor &color);
    QLabel *addLine(TextStyle style, TextForeground level);
    // Whether the artwork (not the fallback symbol) is shown.
    bool showsArtwork() const { return m_showsArtwork; }

    // A hidden page of a stack asks for nothing: the stack asks every page for its height at
    // each layout, and wrapped lines cost a text layout each time.
    int heightForWidth(int width) const override;

private:
    QVBoxLayout *m_column;
    bool m_showsArtwork = false;
};
