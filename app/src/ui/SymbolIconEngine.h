#pragma once

#include <QIconEngine>
#include <optional>

// Draws a bundled symbol at any size in one colour: the given tint, or the palette's
// text colour when there is none (dimmed for the disabled mode).
class SymbolIconEngine : public QIconEngine
{
public:
    SymbolIconEngine(QString symbol, std::optional<QColor> tint);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override;

    // The colour the symbol is drawn in for the mode.
    QColor colorFor(QIcon::Mode mode) const;

private:
    QString m_symbol;
    std::optional<QColor> m_tint;
};
