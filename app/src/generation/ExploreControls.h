#pragma once

#include <QPointer>
#include <QWidget>

class BackendViewModel;
class ContactResolver;
class ExploreModel;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class PromptField;
class SongGenerationQueue;
class ValuePicker;

// The control group of the Explore screen's creative mode: Surprise Me with its
// "Queue 5 Surprises" button, Guided with prompt and filters, Full Control with prompt,
// filters and musical parameters. Only edits the model's choices.
class ExploreControls : public QWidget
{
    Q_OBJECT

public:
    ExploreControls(ExploreModel *model, BackendViewModel *backend, ContactResolver *contactResolver,
                    SongGenerationQueue *queue, QWidget *parent = nullptr);

    QWidget *surpriseMeControls() const { return m_surprise; }
    QWidget *guidedControls() const { return m_guided; }
    QWidget *fullControls() const { return m_full; }
    // The one prompt field, in whichever mode's group shows it.
    PromptField *promptField() const { return m_promptField; }

private:
    QWidget *buildSurpriseMe();
    QWidget *buildGuided();
    QWidget *buildFull();
    QWidget *buildBpmRow();
    QGroupBox *makePromptBox();
    ValuePicker *makePersonPicker();
    ValuePicker *makeTimePicker();
    ValuePicker *makeCategoryPicker();
    // What a field's typing sets in the model, if anything.
    using ModelSetter = void (ExploreModel::*)(const QString &);
    QLineEdit *makeLineEdit(const QString &placeholder, const QString &name, const QString &hint,
                            ModelSetter setter = nullptr);
    QSlider *makeBpmSlider(const QString &help, const QString &name, const QString &hint);

    void showMode();
    void showSource();
    void showPrompt();
    void showFields();
    void showPromptPlaceholder();
    void refreshPeople();
    void refreshCategories();
    void queueSurprises();

    QPointer<ExploreModel> m_model;
    QPointer<BackendViewModel> m_backend;
    QPointer<ContactResolver> m_contactResolver;
    QPointer<SongGenerationQueue> m_queue;

    QWidget *m_surprise = nullptr;
    QWidget *m_guided = nullptr;
    QWidget *m_full = nullptr;
    QPushButton *m_queueSurprises = nullptr;
    QFormLayout *m_guidedFilters = nullptr;

    // One prompt field, moved into the Prompt box of the mode shown.
    PromptField *m_promptField = nullptr;
    QGroupBox *m_guidedPromptBox = nullptr;
    QGroupBox *m_fullPromptBox = nullptr;
    QList<ValuePicker *> m_personPickers;
    QList<ValuePicker *> m_timePickers;
    QList<ValuePicker *> m_categoryPickers;
    QList<QLineEdit *> m_genreFields;
    QList<QLineEdit *> m_moodFields;
    QLineEdit *m_themeField = nullptr;
    QLineEdit *m_keyField = nullptr;
    QSlider *m_bpmMinSlider = nullptr;
    QSlider *m_bpmMaxSlider = nullptr;
    QLabel *m_bpmMinText = nullptr;
    QLabel *m_bpmMaxText = nullptr;
};
