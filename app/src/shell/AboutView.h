#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>

class QLabel;
class QPushButton;
class UpdateChecker;

// The About box: artwork, name, version and build, tagline, support and web links, an
// update check and "OK".
class AboutView : public QDialog
{
    Q_OBJECT

public:
    explicit AboutView(UpdateChecker *updateChecker, QWidget *parent = nullptr);

    // "?" for a missing value.
    static QString appVersion();
    static QString buildNumber();
    // "Version V (B)", with "?" for a missing part.
    static QString versionLine(const std::optional<QString> &version, const std::optional<QString> &build);

    // Where the artwork is looked up.
    static QString artworkPath();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    QPointer<UpdateChecker> m_updateChecker;
    QLabel *m_versionLine;
    QPushButton *m_checkButton;
};
