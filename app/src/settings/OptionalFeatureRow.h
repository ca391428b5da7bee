#pragma once

#include "bridge/OptionalFeature.h"

#include <QWidget>

class ProgressSpinner;
class QLabel;
class QPushButton;
class SymbolView;

// One optional feature: its state symbol, name and description, and at the trailing edge
// "Installed", a spinner with "Installing…", or an "Install" button that asks for the
// install; a rule below it unless it is the last.
class OptionalFeatureRow : public QWidget
{
    Q_OBJECT

public:
    enum class Trailing { installed, installing, install };

    explicit OptionalFeatureRow(QWidget *parent = nullptr);

    // Shows a feature with its trailing control; the Install button acts only when canInstall.
    void setFeature(const OptionalFeature &feature, Trailing trailing, bool canInstall);
    const OptionalFeature &feature() const { return m_feature; }
    // The rule below the row (every row but the last).
    void setDividerShown(bool shown);

    QPushButton *installButton() const { return m_install; }

Q_SIGNALS:
    void installRequested(const OptionalFeature &feature);

private:
    OptionalFeature m_feature;
    SymbolView *m_symbol;
    QLabel *m_name;
    QLabel *m_description;
    QLabel *m_installed;
    QWidget *m_installing;
    QPushButton *m_install;
    QWidget *m_divider;
};
