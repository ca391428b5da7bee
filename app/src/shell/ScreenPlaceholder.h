#pragma once

#include <QWidget>

// The body of a screen whose content is not built yet: its title, centred.
class ScreenPlaceholder : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenPlaceholder(const QString &title, QWidget *parent = nullptr);
};
