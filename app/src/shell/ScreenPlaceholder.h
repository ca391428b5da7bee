#pragma once

#include <QWidget>

// The body of a screen whose content is not built yet: its title, centred.
class ScreenPlaceholder : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenPlaceholder(const QString &title, QWidget *parent = nullptr);

    // Makes a placeholder with the title the whole body of `screen`.
    static void fill(QWidget *screen, const QString &title);
};
