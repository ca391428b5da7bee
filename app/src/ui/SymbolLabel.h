#pragma once

#include <QLabel>

// A one-line text label led by a symbol drawn in the label's text colour, as tall as the text
// (an icon and a title in one label).
class SymbolLabel : public QLabel
{
    Q_OBJECT

public:
    SymbolLabel(const QString &symbol, const QString &text, QWidget *parent = nullptr);

    const QString &symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitMargin();
    int symbolSize() const;

    QString m_symbol;
};
