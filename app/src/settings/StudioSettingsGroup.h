#pragma once

#include "ui/seams/Seams.h"

#include <QGroupBox>
#include <QList>

class QLineEdit;
class QPushButton;
class SliderRow;
struct SettingsForm;

// The "Zarvella's Harmadeck" group: the studio bridge address, the style adapter and the
// three generation servers with their authorisation values.
class StudioSettingsGroup : public QGroupBox
{
    Q_OBJECT

public:
    StudioSettingsGroup(SettingsForm *form, Seams seams, QWidget *parent = nullptr);

    void showForm();

    // The text shown under an authorisation value that would travel unencrypted.
    static QString cleartextWarning();

    QLineEdit *bridgeField() const { return m_bridge; }
    QLineEdit *loraPathField() const { return m_loraPath; }
    QPushButton *browseButton() const { return m_browse; }
    SliderRow *loraScale() const { return m_loraScale; }

private:
    struct Server
    {
        QString SettingsForm::*url;
        QString SettingsForm::*auth;
        QLineEdit *urlField;
        QLineEdit *authField;
        QWidget *warning;
    };

    void addServer(QString SettingsForm::*url, QString SettingsForm::*auth, const QString &name,
                   const QString &placeholder, const QString &urlHelp, const QString &authHelp);
    void showWarnings();
    void browse();

    SettingsForm *m_form;
    Seams m_seams;
    QLineEdit *m_bridge;
    QLineEdit *m_loraPath;
    QPushButton *m_browse;
    SliderRow *m_loraScale;
    QList<Server> m_servers;
};
