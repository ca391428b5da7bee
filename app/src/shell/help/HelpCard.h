#pragma once

#include <QWidget>

class QVBoxLayout;

// A card of a help page: a title in headline over its text in the secondary body style,
// on a rounded plate (radius 8, secondary at 0.05). Subclasses place textColumn() in
// their own layout with 12 points of inner margin.
class HelpCard : public QWidget
{
    Q_OBJECT

public:
    QString title() const { return m_title; }
    QString content() const { return m_content; }

protected:
    // The labels are named <namePrefix>Title and <namePrefix>Content.
    HelpCard(const QString &title, const QString &content, const QString &namePrefix, QWidget *parent);

    // The title over the text, 4 points apart; not yet in any layout.
    QVBoxLayout *textColumn() const { return m_textColumn; }

    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_content;
    QVBoxLayout *m_textColumn;
};
