#pragma once

#include <QPointer>
#include <QWidget>

class BackendViewModel;
class QLabel;

// The backend-status badge of a main window: a green or red dot with "Backend Connected"
// or "Backend Disconnected", the provider while connected, and the last error (one line,
// cut with an ellipsis) while disconnected.
class ConnectionBadge : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maximumErrorWidth = 250;

    explicit ConnectionBadge(BackendViewModel *backend, QWidget *parent = nullptr);

    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *providerLabel() const { return m_providerLabel; }
    QLabel *errorLabel() const { return m_errorLabel; }
    // The colour of the dot.
    QColor dotColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<BackendViewModel> m_backend;
    QWidget *m_dot;
    QLabel *m_statusLabel;
    QLabel *m_providerLabel;
    QLabel *m_errorLabel;
    bool m_connected = false;
};
