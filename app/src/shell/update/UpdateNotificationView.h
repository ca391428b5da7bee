#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;
class ProgressRow;
class UpdateChecker;

// The update sheet: the offered version, its release notes and the actions. While the
// offer is mandatory the sheet cannot be dismissed (no Escape, no close, no reject); only
// "Quit App" leaves it.
class UpdateNotificationView : public QDialog
{
    Q_OBJECT

public:
    explicit UpdateNotificationView(UpdateChecker *updateChecker, QWidget *parent = nullptr);

    // What "Quit App" does; quits the application unless replaced.
    void setQuitHandler(std::function<void()> quit);

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    bool isMandatory() const;

    QPointer<UpdateChecker> m_updateChecker;
    std::function<void()> m_quit;

    QLabel *m_mandatoryNotice;
    QLabel *m_versionLine;
    QWidget *m_notesBlock;
    QLabel *m_releaseNotes;
    QPushButton *m_quitButton;
    QPushButton *m_skipButton;
    QPushButton *m_remindButton;
    ProgressRow *m_progress;
    QPushButton *m_downloadButton;
};
