#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

// A progress line: a text above or below a progress bar, and an optional cancel button
// beside the bar. Progress is a fraction 0…1; no value (or busy) shows a moving bar.
class ProgressRow : public QWidget
{
    Q_OBJECT

public:
    enum class TextPlacement { Above, Below };

    explicit ProgressRow(QWidget *parent = nullptr, TextPlacement placement = TextPlacement::Above);

    QString text() const;
    void setText(const QString &text);
    // 0…1, clamped; not finite counts as 0.
    void setProgress(double fraction);
    double progress() const;
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    // Shows the cancel button (accessible name "Cancel" unless given another).
    void setCancellable(bool cancellable, const QString &accessibleName = QString());
    bool isCancellable() const;

    QLabel *label() const { return m_label; }
    QProgressBar *bar() const { return m_bar; }
    QToolButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void cancelRequested();

private:
    static constexpr int steps = 1000;

    QLabel *m_label;
    QProgressBar *m_bar;
    QToolButton *m_cancel;
    bool m_busy = false;
};
