#pragma once

#include <QColor>
#include <QWidget>

// A symbol drawn in one colour at a fixed size, sharp at every pixel ratio.
class SymbolView : public QWidget
{
    Q_OBJECT

public:
    SymbolView(const QString &symbol, int size, const QColor &color, QWidget *parent = nullptr);

    const QString &symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    const QColor &color() const { return m_color; }
    void setColor(const QColor &color);
    int symbolSize() const { return m_size; }
    void setSymbolSize(int size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_size;
    QColor m_color;
};
