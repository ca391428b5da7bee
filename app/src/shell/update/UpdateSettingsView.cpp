/*
 * Shows the update state inside a settings group: the running version, how long ago the last check
 * ran, a "Check Now" button that becomes a spinner while checking, the start-up check switch, and
 * a download notice while an update is offered. The constructor connects user input to the
 * UpdateChecker and connects the checker's change signals to refresh, which rebuilds everything
 * from the checker. A one-second timer runs only while the widget is visible and updates just the
 * "Last checked" line. That line is measured with relativeText against a replaceable clock.
 */
#include "shell/update/UpdateSettingsView.h"

#include "shell/update/core/UpdateChecker.h"
#include "ui/ButtonStyles.h"
#include "ui/Labels.h"
#include "ui/ProgressSpinner.h"
#include "ui/SymbolView.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QColor offerBlue(0x00, 0x7A, 0xFF);

// Chooses the singular only for exactly 1, so 1 gives "1 year", and both 0 and 2 take the plural
// ("0 seconds", "2 years").
QString unit(qint64 count, const char *singular, const char *plural)
{
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? singular : plural);
}

} // namespace

// The default clock is UTC wall time. The timer is parented to this widget and is started only in
// showEvent.
UpdateSettingsView::UpdateSettingsView(UpdateChecker *updateChecker, QWidget *parent)
    : QGroupBox(u"Software Updates"_s, parent),
      m_updateChecker(updateChecker),
      m_clock([] { return QDateTime::currentDateTimeUtc(); }),
      m_ticker(new QTimer(this))
{
    setObjectName(u"updateSettings"_s);
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(12);
    // Keeps the style's side margins and adds 4 pixels above and below.
    stack->setContentsMargins(stack->contentsMargins().left(), stack->contentsMargins().top() + 4,
                              stack->contentsMargins().right(), stack->contentsMargins().bottom() + 4);

    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_currentVersion = Labels::make(QString(), TextStyle::Body, TextForeground::Primary, this);
    m_currentVersion->setObjectName(u"currentVersion"_s);
    texts->addWidget(m_currentVersion);
    m_lastChecked = Labels::make(QString(), TextStyle::Caption, TextForeground::Secondary, this);
    m_lastChecked->setObjectName(u"lastChecked"_s);
    texts->addWidget(m_lastChecked);
    row->addLayout(texts);
    row->addStretch(1);
    // refresh shows either the spinner or "Check Now", never both, depending on the checker's
    // isChecking.
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, this);
    m_spinner->setObjectName(u"checkingIndicator"_s);
    m_spinner->setAccessibleName(u"Checking for updates"_s);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_checkNow = new QPushButton(u"Check Now"_s, this);
    m_checkNow->setFont(TextStyles::font(TextStyle::Callout));
    row->addWidget(m_checkNow, 0, Qt::AlignVCenter);
    stack->addLayout(row);

    m_autoCheck = new QCheckBox(u"Check for updates on startup"_s, this);
    TextStyles::apply(m_autoCheck, TextStyle::Body);
    stack->addWidget(m_autoCheck);

    m_offer = new QWidget(this);
    auto *offer = new QVBoxLayout(m_offer);
    offer->setContentsMargins(0, 0, 0, 0);
    offer->setSpacing(12);
    auto *line = new QFrame(m_offer);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    offer->addWidget(line);
    auto *offerRow = new QHBoxLayout;
    // The icon's size equals the line height of the body font, so it lines up with the offer text.
    const int size = QFontMetrics(TextStyles::font(TextStyle::Body)).height();
    offerRow->addWidget(new SymbolView(u"exclamationmark.circle.fill"_s, size, offerBlue, m_offer), 0,
                        Qt::AlignVCenter);
    m_offerText = Labels::colored(QString(), TextStyle::Body, offerBlue, m_offer);
    m_offerText->setObjectName(u"offerText"_s);
    offerRow->addWidget(m_offerText, 0, Qt::AlignVCenter);
    offerRow->addStretch(1);
    m_download = new QPushButton(u"Download"_s, m_offer);
    m_download->setFont(TextStyles::font(TextStyle::Callout));
    // Clearing both default flags keeps Return in an enclosing dialog from starting a download.
    m_download->setAutoDefault(false);
    m_download->setDefault(false);
    ButtonStyles::makeProminent(m_download);
    offerRow->addWidget(m_download, 0, Qt::AlignVCenter);
    offer->addLayout(offerRow);
    stack->addWidget(m_offer);

    connect(m_checkNow, &QPushButton::clicked, this, [this] {
        if (m_updateChecker)
            m_updateChecker->startCheck();
    });
    // The checker persists the setting even when its value is unchanged. refresh sets the box
    // under a QSignalBlocker, so its programmatic updates do not come back here.
    connect(m_autoCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updateChecker)
            m_updateChecker->setAutoCheckOnStartup(on);
    });
    connect(m_download, &QPushButton::clicked, this, [this] {
        if (m_updateChecker)
            m_updateChecker->downloadUpdate();
    });

    // The relative time keeps itself current.
    m_ticker->setInterval(1000);
    // The ticker redraws only the relative time. Other state arrives through the checker's
    // signals.
    connect(m_ticker, &QTimer::timeout, this, &UpdateSettingsView::refreshLastChecked);

    // With no checker nothing is connected, and refresh shows an empty version, "Never checked"
    // and no offer.
    if (updateChecker) {
        connect(updateChecker, &UpdateChecker::updateAvailableChanged, this, &UpdateSettingsView::refresh);
        connect(updateChecker, &UpdateChecker::latestVersionChanged, this, &UpdateSettingsView::refresh);
        connect(updateChecker, &UpdateChecker::lastCheckedChanged, this, &UpdateSettingsView::refresh);
        connect(updateChecker, &UpdateChecker::isCheckingChanged, this, &UpdateSettingsView::refresh);
        connect(updateChecker, &UpdateChecker::autoCheckOnStartupChanged, this, &UpdateSettingsView::refresh);
    }
    refresh();
}

// Redraws the line at once, so a new clock takes effect before the next tick.
void UpdateSettingsView::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    refreshLastChecked();
}

// The order of the arguments does not matter: both are sorted and converted to UTC first. Equal
// times give "0 seconds".
QString UpdateSettingsView::relativeText(const QDateTime &from, const QDateTime &now)
{
    // Whole calendar years and months first, then fixed-length units for the rest.
    const QDateTime earlier = std::min(from, now).toUTC();
    const QDateTime later = std::max(from, now).toUTC();
    // This is the raw calendar-month difference. Going from the 20th of one month to the 5th of
    // the next gives 1 here, before the correction below.
    qint64 months =
        qint64(later.date().year() - earlier.date().year()) * 12 + (later.date().month() - earlier.date().month());
    // If adding the month count to the earlier time passes the later one, one month too many was
    // counted. In the 20th-to-5th case, months drops to 0 and the gap is counted in weeks and days
    // instead.
    if (months > 0 && earlier.addMonths(int(months)) > later)
        --months;
    // Guards against a negative count. With earlier not after later, the difference should not be
    // negative.
    months = std::max<qint64>(months, 0);
    // After removing whole months, the remaining gap in seconds is split into fixed-length units:
    // weeks of 7×86400 s, days of 86400 s, and so on.
    const qint64 seconds = earlier.addMonths(int(months)).secsTo(later);

    struct Unit
    {
        qint64 count;
        const char *singular;
        const char *plural;
    };
    // The units run from largest to smallest, and each count is the remainder left after the
    // larger units.
    const Unit units[] = {
        {months / 12, "year", "years"},
        {months % 12, "month", "months"},
        {seconds / (7 * 86400), "week", "weeks"},
        {seconds % (7 * 86400) / 86400, "day", "days"},
        {seconds % 86400 / 3600, "hour", "hours"},
        {seconds % 3600 / 60, "minute", "minutes"},
        {seconds % 60, "second", "seconds"},
    };
    // The largest unit that is not zero and, when not zero, the one below it.
    for (size_t i = 0; i < std::size(units); ++i) {
        const Unit &u = units[i];
        if (u.count == 0)
            continue;
        QString text = unit(u.count, u.singular, u.plural);
        // Only the unit directly below is added, and only when it is not zero. 7530 s gives hours
        // 2 and minutes 5, so "2 hours, 5 minutes" with the 30 s dropped. 3605 s gives "1 hour",
        // because minutes is 0. Nine days gives "1 week, 2 days".
        if (i + 1 < std::size(units) && units[i + 1].count > 0)
            text += u", "_s + unit(units[i + 1].count, units[i + 1].singular, units[i + 1].plural);
        return text;
    }
    return unit(0, "second", "seconds");
}

void UpdateSettingsView::refresh()
{
    // This is null once the checker has been destroyed. Every read below then falls back to a
    // default.
    UpdateChecker *checker = m_updateChecker;
    m_currentVersion->setText(u"Current Version: "_s + (checker ? checker->currentVersion() : QString()));
    refreshLastChecked();

    const bool checking = checker && checker->isChecking();
    m_spinner->setVisible(checking);
    m_checkNow->setVisible(!checking);

    // Blocks toggled while setting the box, so reflecting the checker's value does not write the
    // setting back.
    const QSignalBlocker blocker(m_autoCheck);
    m_autoCheck->setChecked(checker && checker->autoCheckOnStartup());

    // Requires both the available flag and a version record, so the text below can safely
    // dereference latestVersion.
    const bool offered = checker && checker->updateAvailable() && checker->latestVersion();
    m_offer->setVisible(offered);
    m_offerText->setText(offered ? u"Version "_s + checker->latestVersion()->version + u" is available!"_s : QString());
}

void UpdateSettingsView::refreshLastChecked()
{
    // An invalid time means no check has been recorded yet, and the line says so instead of
    // showing a relative time.
    const QDateTime last = m_updateChecker ? m_updateChecker->lastChecked() : QDateTime();
    if (last.isValid())
        m_lastChecked->setText(u"Last checked: "_s + relativeText(last, m_clock()) + u" ago"_s);
    else
        m_lastChecked->setText(u"Never checked for updates"_s);
}

// Redraws at once, because the time may have gone stale while the widget was hidden.
void UpdateSettingsView::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    refreshLastChecked();
    m_ticker->start();
}

// Stops the ticker so a hidden widget does no timed work.
void UpdateSettingsView::hideEvent(QHideEvent *event)
{
    QGroupBox::hideEvent(event);
    m_ticker->stop();
}
