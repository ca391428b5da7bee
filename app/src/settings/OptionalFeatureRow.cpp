/*
 * Builds one optional-feature row from layouts and widgets: a state symbol, a wrapped name and
 * description, and three trailing controls created up front. setFeature stores the feature, then
 * shows exactly one trailing control and enables the button according to the caller's canInstall.
 * The caller works out the trailing state. The row only keeps the stored feature so the button can
 * emit it. The divider sits under the row content and is switched by setDividerShown.
 */
#include "OptionalFeatureRow.h"

#include "settings/SettingsWidgets.h"
#include "ui/Color.h"
#include "ui/Labels.h"
#include "ui/ProgressSpinner.h"
#include "ui/SymbolView.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

OptionalFeatureRow::OptionalFeatureRow(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    outer->addLayout(row);
    // The divider goes in the outer layout below the row, so hiding it removes its height for the
    // last row.
    m_divider = SettingsWidgets::divider(this);
    outer->addWidget(m_divider);

    const int symbolSize = QFontMetrics(TextStyles::font(TextStyle::Title3)).height();
    // The symbol starts in the uninstalled look; setFeature gives it its real symbol and colour.
    m_symbol = new SymbolView(u"circle.dashed"_s, symbolSize,
                              TextStyles::foreground(TextForeground::Secondary, palette()), this);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = Labels::bold(QString(), TextStyle::Callout, this);
    // Unlike fixed-height painted rows, the name and description wrap, so long text makes the row
    // taller.
    m_name->setWordWrap(true);
    texts->addWidget(m_name);
    m_description = Labels::make(QString(), TextStyle::Caption, TextForeground::Secondary, this);
    m_description->setWordWrap(true);
    texts->addWidget(m_description);
    row->addLayout(texts, 1);

    // All three trailing widgets are created now and kept; setFeature only changes which one is
    // visible.
    m_installed = Labels::colored(u"Installed"_s, TextStyle::Caption, Color::green(), this);
    row->addWidget(m_installed, 0, Qt::AlignVCenter);

    m_installing = new QWidget(this);
    auto *installing = new QHBoxLayout(m_installing);
    installing->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new ProgressSpinner(ProgressSpinner::Size::small, m_installing);
    spinner->setAccessibleName(u"Installing"_s);
    installing->addWidget(spinner, 0, Qt::AlignVCenter);
    installing->addWidget(Labels::colored(u"Installing…"_s, TextStyle::Caption, Color::orange(), m_installing), 0,
                          Qt::AlignVCenter);
    row->addWidget(m_installing, 0, Qt::AlignVCenter);

    m_install = new QPushButton(u"Install"_s, this);
    m_install->setAutoDefault(false);
    m_install->setFont(TextStyles::font(TextStyle::Callout));
    row->addWidget(m_install, 0, Qt::AlignVCenter);
    // The button emits the feature from the last setFeature call, not whatever the list holds at
    // click time.
    connect(m_install, &QPushButton::clicked, this, [this] {
        // A copy: the list may change while the install is asked for.
        const OptionalFeature requested = m_feature;
        Q_EMIT installRequested(requested);
    });
}

void OptionalFeatureRow::setFeature(const OptionalFeature &feature, Trailing trailing, bool canInstall)
{
    m_feature = feature;
    m_symbol->setSymbol(feature.installed ? u"checkmark.circle.fill"_s : u"circle.dashed"_s);
    m_symbol->setColor(feature.installed ? Color::green()
                                         : TextStyles::foreground(TextForeground::Secondary, palette()));
    m_name->setText(feature.name);
    m_description->setText(feature.description);
    m_installed->setVisible(trailing == Trailing::installed);
    m_installing->setVisible(trailing == Trailing::installing);
    // Trailing holds one value, so exactly one of the three trailing widgets is visible after each
    // call.
    m_install->setVisible(trailing == Trailing::install);
    m_install->setEnabled(canInstall);
    // The feature's name goes into the accessible name so screen readers can tell each row's
    // Install button apart.
    m_install->setAccessibleName(u"Install "_s + feature.name);
    m_install->setAccessibleDescription(feature.description);
}

void OptionalFeatureRow::setDividerShown(bool shown)
{
    m_divider->setVisible(shown);
}
