#pragma once

#include "TextStyles.h"

#include <QWidget>

class QLabel;

// A heading: an optional brand-tinted symbol as tall as the text line, then the title in
// the bold weight of its style, wrapping when narrow.
class SectionHeader : public QWidget
{
    Q_OBJECT

public:
    explicit SectionHeader(const QString &title, const QString &symbol = QString(),
                           TextStyle style = TextStyle::Headline, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    const QString &symbol() const { return m_symbol; }
    QLabel *titleLabel() const { return m_title; }

private:
    QString m_symbol;
    QLabel *m_title;
};
