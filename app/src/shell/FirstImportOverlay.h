#pragma once

#include <QPointer>
#include <QWidget>

class BackendViewModel;
class QGraphicsOpacityEffect;
class QLabel;
class QProgressBar;
class QPropertyAnimation;

// The full-window card shown while the automatic first import runs on an empty archive:
// shown exactly while the backend is connected, auto-ingesting and reports a status
// without data. Fades in and out.
class FirstImportOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit FirstImportOverlay(BackendViewModel *backend, QWidget *parent = nullptr);

    // Whether the overlay is (or is fading towards being) shown.
    bool isPresented() const { return m_presented; }
    // The condition above, for a backend's current state.
    static bool shouldShow(const BackendViewModel *backend);
    // "Importing conversations, N percent complete" for a progress percent.
    static QString accessibilityLabel(double percent);

    QWidget *card() const { return m_card; }
    QLabel *messageLabel() const { return m_message; }
    QProgressBar *progressBar() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void refreshProgress();

    QPointer<BackendViewModel> m_backend;
    QWidget *m_card;
    QLabel *m_message;
    QProgressBar *m_progress;
    QGraphicsOpacityEffect *m_opacity;
    QPropertyAnimation *m_fade;
    bool m_presented = false;
};
