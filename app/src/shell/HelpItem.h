#pragma once

#include <QWidget>

// A titled explanation card of a help page.
class HelpItem : public QWidget
{
    Q_OBJECT

public:
    HelpItem(const QString &title, const QString &content, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_content;
};
