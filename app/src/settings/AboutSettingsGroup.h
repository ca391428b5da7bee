#pragma once

#include "ui/seams/Seams.h"

#include <QGroupBox>

class QToolButton;

// The "About" group: the artwork, name, tagline and suite of the application and its two
// support links, opened in the browser.
class AboutSettingsGroup : public QGroupBox
{
    Q_OBJECT

public:
    AboutSettingsGroup(Seams seams, QWidget *parent = nullptr);

    // The companion site named in the suite caption.
    static QString companionName();

    QToolButton *donationLink() const { return m_donation; }
    QToolButton *sponsorshipLink() const { return m_sponsorship; }

private:
    QToolButton *link(const QString &label, const QString &symbol, const QString &help, const QUrl &url);

    Seams m_seams;
    QToolButton *m_donation;
    QToolButton *m_sponsorship;
};
