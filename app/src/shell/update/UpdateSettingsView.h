#pragma once

#include <QDateTime>
#include <QGroupBox>
#include <QPointer>
#include <functional>

class QCheckBox;
class QLabel;
class ProgressSpinner;
class QPushButton;
class QTimer;
class UpdateChecker;

// The "Software Updates" group of the settings screen: the running version, when the
// last check ran, the start-up switch, "Check Now" and, while an update is offered, a
// notice with a download button.
class UpdateSettingsView : public QGroupBox
{
    Q_OBJECT

public:
    explicit UpdateSettingsView(UpdateChecker *updateChecker, QWidget *parent = nullptr);

    // The time between `from` and `now` in words: the largest unit that is not zero and the
    // one below it when that is not zero ("2 hours, 5 minutes", "1 year, 1 month").
    static QString relativeText(const QDateTime &from, const QDateTime &now);

    // Replaces the clock the "Last checked" line is measured against (tests).
    void setClock(std::function<QDateTime()> clock);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void refreshLastChecked();

    QPointer<UpdateChecker> m_updateChecker;
    std::function<QDateTime()> m_clock;
    QLabel *m_currentVersion;
    QLabel *m_lastChecked;
    ProgressSpinner *m_spinner;
    QPushButton *m_checkNow;
    QCheckBox *m_autoCheck;
    QWidget *m_offer;
    QLabel *m_offerText;
    QPushButton *m_download;
    QTimer *m_ticker;
};
