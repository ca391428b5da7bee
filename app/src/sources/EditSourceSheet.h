#pragma once

#include "bridge/records/ContentSourceInfo.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QStringList>

class FailureNotice;
class BackendViewModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The sheet that edits one source's name, category, refresh interval and enabled flag and
// saves them in one request. A successful save closes it; a failed one keeps it open with
// the edits and shows the failure.
class EditSourceSheet : public QDialog
{
    Q_OBJECT

public:
    EditSourceSheet(BackendViewModel *backend, const ContentSourceInfo &source, const QStringList &categories,
                    QWidget *parent = nullptr);

    const ContentSourceInfo &source() const { return m_source; }
    bool isSaving() const { return m_isSaving; }
    // The failure of the last save, empty when none.
    QString errorText() const;

    // Sends the four edit states (the Save button).
    void save();

Q_SIGNALS:
    // A save request ended, with or without success (while the sheet exists).
    void saveFinished(bool succeeded);

private:
    QCoro::Task<> doSave();
    void refreshSaveButton();

    QPointer<BackendViewModel> m_backend;
    ContentSourceInfo m_source;
    QStringList m_categories;
    QString m_category;
    qint64 m_refreshInterval = 60;
    bool m_isSaving = false;

    QLineEdit *m_name;
    QComboBox *m_categoryPicker;
    QSpinBox *m_interval = nullptr;
    QCheckBox *m_enabled;
    FailureNotice *m_errorLine;
    QPushButton *m_saveButton;
};
