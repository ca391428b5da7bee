#pragma once

#include <QWidget>

// A numbered step card: the number in a brand-tinted circle beside a title and its text.
class HelpStep : public QWidget
{
    Q_OBJECT

public:
    HelpStep(int number, const QString &title, const QString &content, QWidget *parent = nullptr);

    int number() const { return m_number; }
    QString title() const { return m_title; }
    QString content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_number;
    QString m_title;
    QString m_content;
};
