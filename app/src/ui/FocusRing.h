#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// A ring around the widget that took the focus from the keyboard (Tab, Shift+Tab, a shortcut),
// in its palette's highlight, for every window of the application: outside the widget where
// its parent leaves room, along the inside of its edge where not. Focus given by the mouse or
// by the program shows none.
class FocusRing : public QObject
{
    Q_OBJECT

public:
    // Watches the whole application from now on; installing again keeps one ring.
    static void install();

    // The widget the ring surrounds, or nullptr while it shows none.
    static QWidget *ringedWidget();
    // The ring itself while it shows, else nullptr.
    static QWidget *ringWidget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusRing(QObject *parent);
    void ring(QWidget *widget);
    void place();

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_ring;
};
