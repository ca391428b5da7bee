/*
 * Shows a MessageBoxes::Message as a modal QMessageBox and maps the button pressed back to its
 * index in message.buttons. The two helpers translate the seam's Icon and Role values to Qt's. ask
 * builds the box, forces plain text on every label, adds the buttons in order, runs it, and lets
 * followText rewrite the main text while it is open.
 */
#include "DesktopMessageBoxes.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QMessageBox::Icon qtIcon(MessageBoxes::Icon icon)
{
    switch (icon) {
    case MessageBoxes::Icon::None:
        return QMessageBox::NoIcon;
    case MessageBoxes::Icon::Information:
        return QMessageBox::Information;
    case MessageBoxes::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBoxes::Icon::Critical:
        return QMessageBox::Critical;
    case MessageBoxes::Icon::Question:
        return QMessageBox::Question;
    }
    // A value outside the enum falls through the switch to no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole qtRole(MessageBoxes::Role role)
{
    switch (role) {
    case MessageBoxes::Role::Accept:
        return QMessageBox::AcceptRole;
    case MessageBoxes::Role::Cancel:
        return QMessageBox::RejectRole;
    case MessageBoxes::Role::Destructive:
        return QMessageBox::DestructiveRole;
    }
    // A value outside the enum gets the accept role.
    return QMessageBox::AcceptRole;
}

} // namespace

int DesktopMessageBoxes::ask(QWidget *parent, const Message &message)
{
    QMessageBox box(qtIcon(message.icon), message.title, message.text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(message.informativeText);
    // The texts often carry outside text (a backend's message, a name): every part of the box
    // shows it as written, and no link in it is ever followed.
    const QList<QLabel *> labels = box.findChildren<QLabel *>();
    for (QLabel *label : labels) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(label->textInteractionFlags()
                                       & ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
    }
    // Over a parent the box blocks only that window; with no parent it blocks the whole
    // application.
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // With no buttons the box still gets an OK button so it can be closed, yet ask then answers
    // -1.
    const QList<Button> buttons = message.buttons.isEmpty() ? QList<Button>{{u"OK"_s, Role::Accept}} : message.buttons;
    QList<QPushButton *> added;
    for (const Button &button : buttons) {
        added.append(box.addButton(button.text, qtRole(button.role)));
        if (button.isDefault)
            box.setDefaultButton(added.last());
    }
    // Escape and closing the window press the Cancel button when one exists.
    const int cancel = cancelIndex(message);
    if (cancel >= 0)
        box.setEscapeButton(added[cancel]);
    std::function<void()> stopFollowing;
    if (message.followText)
        stopFollowing = message.followText([&box](const QString &text) { box.setText(text); });
    box.exec();
    // The stopper runs right after exec() returns, while the box the setter refers to still
    // exists.
    if (stopFollowing)
        stopFollowing();
    // A dismissal with no Cancel button leaves no pushed button of ours, so indexOf gives -1; for
    // example Delete and Keep, window closed: chosen -1, cancel -1, result -1.
    const int chosen = int(added.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
    if (message.buttons.isEmpty())
        return -1;
    return chosen >= 0 ? chosen : cancel;
}
