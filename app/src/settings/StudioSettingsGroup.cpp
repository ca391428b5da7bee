/*
 * Builds a group box that edits a shared SettingsForm in place. It holds the bridge address, the
 * adapter path with a folder picker, the adapter strength slider, and three generation servers,
 * each with an address, a masked authorisation value and a cleartext warning. Fields write to the
 * form from textEdited or valueEdited, which fire only for user edits, so showForm can push form
 * values into the fields without echoing them back. Server rows are described by member pointers
 * into SettingsForm, so one routine builds all three. The constructor creates every row before
 * aligning labels and calling showForm.
 */
#include "StudioSettingsGroup.h"

#include "settings/SettingsWidgets.h"
#include "settings/SliderRow.h"
#include "settings/core/CleartextAuthorization.h"
#include "settings/core/SettingsForm.h"
#include "ui/Color.h"
#include "ui/FormRow.h"
#include "ui/Labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Uses the subheadline style set to demibold for the section titles inside the group.
QLabel *heading(const QString &text, QWidget *parent)
{
    QLabel *label = Labels::make(text, TextStyle::Subheadline, TextForeground::Primary, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

// The form is not owned. It must outlive this group, because every edit handler writes through
// m_form.
StudioSettingsGroup::StudioSettingsGroup(SettingsForm *form, Seams seams, QWidget *parent)
    : QGroupBox(u"Zarvella's Harmadeck"_s, parent), m_form(form), m_seams(std::move(seams))
{
    setObjectName(u"studioGroup"_s);
    QVBoxLayout *stack = SettingsWidgets::groupStack(this, 12);

    m_bridge = SettingsWidgets::lineEdit(u"http://localhost:8080/api/bridge/import"_s, this);
    auto *bridgeRow = new FormRow(u"Bridge URL"_s, m_bridge, this);
    bridgeRow->setToolTip(u"URL for sending songs to Zarvella's Studio for audio generation"_s);
    stack->addWidget(bridgeRow);
    // textEdited fires for typing but not for setText, so values loaded by showForm are never
    // written back.
    connect(m_bridge, &QLineEdit::textEdited, this, [this](const QString &text) { m_form->studioBridgeUrl = text; });

    stack->addWidget(SettingsWidgets::divider(this));
    stack->addWidget(heading(u"ACE-Step LoRA"_s, this));

    auto *pathBox = new QWidget(this);
    auto *pathRow = new QHBoxLayout(pathBox);
    pathRow->setContentsMargins(0, 0, 0, 0);
    m_loraPath = SettingsWidgets::lineEdit(u"Path to LoRA adapter directory"_s, pathBox);
    m_loraPath->setAccessibleName(u"LoRA Path"_s);
    pathRow->addWidget(m_loraPath, 1);
    m_browse = new QPushButton(u"Browse"_s, pathBox);
    // Turning auto-default off keeps this button from becoming a dialog's default button.
    m_browse->setAutoDefault(false);
    m_browse->setAccessibleName(u"Browse for LoRA directory"_s);
    m_browse->setAccessibleDescription(u"Open a file browser to select the LoRA adapter directory"_s);
    pathRow->addWidget(m_browse);
    auto *loraRow = new FormRow(u"LoRA Path"_s, pathBox, this);
    loraRow->setToolTip(u"Path to a LoRA adapter for ACE-Step style customization"_s);
    stack->addWidget(loraRow);
    connect(m_loraPath, &QLineEdit::textEdited, this, [this](const QString &text) { m_form->loraPath = text; });
    connect(m_browse, &QPushButton::clicked, this, &StudioSettingsGroup::browse);

    m_loraScale = new SliderRow(SliderScale::loraScale(), this);
    m_loraScale->slider()->setAccessibleName(u"LoRA Scale"_s);
    m_loraScale->slider()->setAccessibleDescription(u"Adjust the influence strength of the LoRA adapter"_s);
    auto *scaleRow = new FormRow(u"LoRA Scale"_s, m_loraScale, this);
    scaleRow->setToolTip(u"Influence strength of the LoRA adapter (0.0 = none, 1.0 = full)"_s);
    stack->addWidget(scaleRow);
    // Only handle moves and screen-reader edits reach this handler, since setValue in showForm
    // stays silent.
    connect(m_loraScale, &SliderRow::valueEdited, this, [this](double value) { m_form->loraScale = value; });

    stack->addWidget(SettingsWidgets::divider(this));
    stack->addWidget(heading(u"GPU Server"_s, this));

    // Each call creates one server's rows and warning but does not place them. The loop below adds
    // them to the stack in call order.
    addServer(&SettingsForm::gpuAcestepUrl, &SettingsForm::gpuAcestepAuth, u"ACE-Step"_s,
              u"http://192.168.1.100:8091"_s, u"URL of the ACE-Step GPU music generation server"_s,
              u"Authorization header value for the ACE-Step server"_s);
    addServer(&SettingsForm::gpuWhisperUrl, &SettingsForm::gpuWhisperAuth, u"Whisper"_s, u"http://192.168.1.100:8095"_s,
              u"URL of the Whisper lyrics alignment server"_s, u"Authorization header value for the Whisper server"_s);
    addServer(&SettingsForm::gpuArtworkUrl, &SettingsForm::gpuArtworkAuth, u"Artwork"_s,
              SettingsForm::defaultArtworkUrl(), u"URL of the album artwork generation server"_s,
              u"Authorization header value for the artwork server"_s);
    for (const Server &server : std::as_const(m_servers)) {
        // Each field's parent widget is added, followed by that server's warning.
        stack->addWidget(server.urlField->parentWidget());
        stack->addWidget(server.authField->parentWidget());
        stack->addWidget(server.warning);
    }
    // This runs after every FormRow exists, because it only finds rows already under this group.
    SettingsWidgets::alignLabels(this);
    showForm();
}

QString StudioSettingsGroup::cleartextWarning()
{
    return CleartextAuthorization::warning();
}

// url and auth are pointers to SettingsForm members, so the same handlers serve whichever server
// they were built for.
void StudioSettingsGroup::addServer(QString SettingsForm::*url, QString SettingsForm::*auth, const QString &name,
                                    const QString &placeholder, const QString &urlHelp, const QString &authHelp)
{
    QLineEdit *urlField = SettingsWidgets::lineEdit(placeholder, this);
    auto *urlRow = new FormRow(name + u" URL"_s, urlField, this);
    urlRow->setToolTip(urlHelp);
    QLineEdit *authField = SettingsWidgets::secureEdit(u"Bearer token"_s, this);
    auto *authRow = new FormRow(name + u" Auth"_s, authField, this);
    authRow->setToolTip(authHelp);
    QLabel *text = nullptr;
    QWidget *warning = SettingsWidgets::symbolLabel(u"exclamationmark.triangle"_s, cleartextWarning(),
                                                    TextStyle::Caption, Color::orange(), this, &text);
    // The lowercased display name plus a suffix gives the object name, e.g. "Whisper" becomes
    // "whisperAuthWarning".
    warning->setObjectName(name.toLower() + u"AuthWarning"_s);
    text->setAccessibleName(cleartextWarning());
    // The warning starts hidden, and showWarnings sets its visibility once showForm runs.
    warning->setVisible(false);

    connect(urlField, &QLineEdit::textEdited, this, [this, url](const QString &value) {
        m_form->*url = value;
        // The warning depends on both the address and the value, so an edit to either re-evaluates
        // every server's warning.
        showWarnings();
    });
    connect(authField, &QLineEdit::textEdited, this, [this, auth](const QString &value) {
        m_form->*auth = value;
        showWarnings();
    });
    m_servers.append({url, auth, urlField, authField, warning});
}

void StudioSettingsGroup::showForm()
{
    const auto show = [](QLineEdit *edit, const QString &text) {
        // Text is set only when it differs, so an unchanged field keeps its cursor and selection.
        if (edit->text() != text)
            edit->setText(text);
    };
    show(m_bridge, m_form->studioBridgeUrl);
    show(m_loraPath, m_form->loraPath);
    m_loraScale->setValue(m_form->loraScale);
    for (const Server &server : std::as_const(m_servers)) {
        show(server.urlField, m_form->*server.url);
        show(server.authField, m_form->*server.auth);
    }
    showWarnings();
}

void StudioSettingsGroup::showWarnings()
{
    for (const Server &server : std::as_const(m_servers))
        server.warning->setVisible(CleartextAuthorization::isExposed(m_form->*server.url, m_form->*server.auth));
}

void StudioSettingsGroup::browse()
{
    const QString folder = m_seams.fileDialogs().openDirectory(this, u"Choose LoRA Adapter Directory"_s);
    // An empty result is taken as a cancelled dialog and leaves both the form and the field
    // unchanged.
    if (folder.isEmpty())
        return;
    // setText does not emit textEdited, so the form is written here directly.
    m_form->loraPath = folder;
    m_loraPath->setText(folder);
}
