#pragma once

#include <QAbstractButton>
#include <QUuid>

// The keyboard's and screen reader's remove button of one pending row ("Remove from queue").
// It lies over the spot where the row paints its remove button under the pointer and lets the
// pointer through to the row; it draws itself only while it has the focus.
class PendingRemoveButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PendingRemoveButton(QWidget *parent = nullptr);

    // The job the button removes.
    QUuid jobId() const { return m_jobId; }
    void setJobId(const QUuid &id) { m_jobId = id; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUuid m_jobId;
};
