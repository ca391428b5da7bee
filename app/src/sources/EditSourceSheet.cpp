/*
 * A modal dialog that edits a content source's name, category, refresh interval (RSS only) and
 * enabled flag, then sends them to the backend. Category and interval live in members that change
 * only when the user picks a category or changes the interval, so untouched values go back exactly
 * as stored. Name and enabled state are read from their widgets at save time. Saving runs as a
 * coroutine: it locks the button through m_isSaving and awaits the backend, then emits
 * saveFinished and either closes on success or shows the failure line.
 */
#include "sources/EditSourceSheet.h"

#include "bridge/BackendViewModel.h"
#include "ui/ActionButtonStyle.h"
#include "ui/FailureNotice.h"
#include "sources/core/SourceText.h"
#include "ui/Color.h"
#include "ui/Labels.h"
#include "ui/SymbolView.h"
#include "ui/TextStyles.h"
#include "ui/core/ErrorText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

EditSourceSheet::EditSourceSheet(BackendViewModel *backend, const ContentSourceInfo &source,
                                 const QStringList &categories, QWidget *parent)
    : QDialog(parent),
      m_backend(backend),
      m_source(source),
      m_categories(categories),
      m_category(source.category),
      m_refreshInterval(source.refreshInterval)
{
    setObjectName(u"EditSourceSheet"_s);
    setWindowTitle(u"Edit Source"_s);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(400);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    auto *title = Labels::make(u"Edit Source"_s, TextStyle::Headline, TextForeground::Primary, this);
    stack->addWidget(title, 0, Qt::AlignHCenter);

    auto *form = new QFormLayout;
    m_name = new QLineEdit(source.name, this);
    m_name->setPlaceholderText(u"Source name"_s);
    // No longer than the backend takes (a stored name is never cut here).
    m_name->setMaxLength(std::max(SourceText::maxNameLength, int(source.name.size())));
    m_name->setAccessibleName(u"Name"_s);
    form->addRow(u"Name"_s, m_name);

    m_categoryPicker = new QComboBox(this);
    m_categoryPicker->setAccessibleName(u"Category"_s);
    for (const QString &category : categories)
        m_categoryPicker->addItem(SourceText::capitalized(category), category);
    // A category that is not among the choices shows no choice and is kept as it is.
    m_categoryPicker->setCurrentIndex(int(categories.indexOf(source.category)));
    form->addRow(u"Category"_s, m_categoryPicker);

    if (source.sourceType == u"rss"_s) {
        m_interval = new QSpinBox(this);
        m_interval->setRange(5, 1440);
        m_interval->setSingleStep(5);
        m_interval->setSuffix(u" min"_s);
        m_interval->setAccessibleName(u"Refresh Interval"_s);
        // A stored value outside the range is sent unchanged unless the stepper is used.
        const QSignalBlocker blocker(m_interval);
        // Signals are blocked so that showing a clamped value, for example 2000 shown as 1440,
        // does not reach m_refreshInterval.
        m_interval->setValue(int(std::clamp<qint64>(source.refreshInterval, 5, 1440)));
        form->addRow(u"Refresh Interval"_s, m_interval);
        // Any change of the spin box, typed or stepped, replaces the interval that will be sent.
        connect(m_interval, &QSpinBox::valueChanged, this, [this](int value) { m_refreshInterval = value; });
    }
    stack->addLayout(form);

    m_enabled = new QCheckBox(u"Enabled"_s, this);
    m_enabled->setChecked(source.enabled);
    ActionButtonStyle::describe(m_enabled, u"Source enabled"_s, u"Toggle whether this source is active"_s);
    stack->addWidget(m_enabled);

    m_errorLine = new FailureNotice(this);
    m_errorLine->setTextStyle(TextStyle::Caption);
    m_errorLine->label()->setObjectName(u"editSourceError"_s);
    stack->addWidget(m_errorLine);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = ActionButtonStyle::bordered(u"Cancel"_s, QString(), this);
    cancel->setAccessibleName(u"Cancel editing"_s);
    buttons->addWidget(cancel);
    m_saveButton = ActionButtonStyle::prominent(u"Save"_s, QString(), this);
    m_saveButton->setAccessibleName(u"Save source changes"_s);
    buttons->addWidget(m_saveButton);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    connect(m_categoryPicker, &QComboBox::activated, this,
            [this](int index) { m_category = m_categoryPicker->itemData(index).toString(); });
    // The Save button follows whether the name is empty as the user types.
    connect(m_name, &QLineEdit::textChanged, this, &EditSourceSheet::refreshSaveButton);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &EditSourceSheet::save);
    // Sets the starting state, which is disabled when the stored name is empty.
    refreshSaveButton();
}

QString EditSourceSheet::errorText() const
{
    return m_errorLine->text();
}

void EditSourceSheet::refreshSaveButton()
{
    // Disabled while a save is under way or while the name is empty.
    m_saveButton->setEnabled(!m_isSaving && !m_name->text().isEmpty());
}

void EditSourceSheet::save()
{
    // Repeats the button's conditions, so a direct call cannot start a second save or send an
    // empty name.
    if (m_isSaving || m_name->text().isEmpty())
        return;
    // The task is started and not awaited, so save() returns once the coroutine first suspends.
    doSave();
}

QCoro::Task<> EditSourceSheet::doSave()
{
    // The QPointer copies let the coroutine notice whether the dialog or the backend was destroyed
    // while the call was pending.
    QPointer<EditSourceSheet> self(this);
    QPointer<BackendViewModel> backend = m_backend;
    m_isSaving = true;
    refreshSaveButton();
    // A failure shown by an earlier attempt is cleared first.
    m_errorLine->clearFailure();
    bool succeeded = false;
    QString failure;
    try {
        // A missing backend is reported through the same failure path as a failed call.
        if (!backend)
            throw std::runtime_error("no backend");
        auto call =
            backend->updateSource(m_source.id, m_name->text(), m_category, m_refreshInterval, m_enabled->isChecked());
        co_await call;
        succeeded = true;
    } catch (...) {
        // Any exception, including one raised at co_await, becomes the message shown below.
        failure = ErrorText::describe(std::current_exception());
    }
    // If the dialog was destroyed during the await, no member may be touched, so the coroutine
    // stops here.
    if (!self)
        co_return;
    m_isSaving = false;
    refreshSaveButton();
    // saveFinished is emitted before accept(), for success and failure alike.
    Q_EMIT saveFinished(succeeded);
    if (succeeded) {
        accept();
        co_return;
    }
    // On failure the dialog stays open, showing the message, with Save enabled again if the name
    // is not empty.
    m_errorLine->showFailure(failure);
}
