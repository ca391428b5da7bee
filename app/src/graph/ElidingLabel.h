#pragma once

#include <QLabel>

// A one-line label whose plain text is cut with "…" to the width it gets, where the elide
// mode says (the middle keeps both ends of a handle or a number). Its full text stays the
// accessible name and, while cut, the tooltip. It asks for its full width and takes as
// little as a few characters.
class ElidingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidingLabel(const QString &fullText, Qt::TextElideMode mode, QWidget *parent = nullptr);

    const QString &fullText() const { return m_fullText; }
    bool isElided() const { return m_elided; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();

    QString m_fullText;
    Qt::TextElideMode m_mode;
    bool m_elided = false;
};
