#pragma once

#include <QWidget>

class QVBoxLayout;

// One help page: a heading row (brand-tinted symbol and title) over the page's elements,
// 16 points apart.
class HelpSection : public QWidget
{
    Q_OBJECT

public:
    HelpSection(const QString &title, const QString &icon, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString icon() const { return m_icon; }
    void addContent(QWidget *element);

private:
    QString m_title;
    QString m_icon;
    QVBoxLayout *m_layout;
};
