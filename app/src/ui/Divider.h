#pragma once

class QFrame;
class QWidget;

// The thin sunken line that parts the sections of a pane or a sheet.
class Divider
{
public:
    Divider() = delete;

    static QFrame *horizontal(QWidget *parent = nullptr);
};
