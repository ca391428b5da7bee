/*
 * A compact control that shows either an "Add Tag" button or a tag field with confirm and cancel
 * buttons; m_adding says which one is visible. Return in the field and the confirm button emit
 * commitRequested, leaving the owner to read newTagText() and call reset(). Cancel, and Escape
 * with no modifier in the field, call reset(), which empties and closes the field. setAddingTag()
 * swaps the two halves and moves the focus with them.
 */
#include "SongEditTagControl.h"

#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QToolButton *symbolButton(const QString &symbol, const QColor &tint, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(Icons::icon(symbol, tint));
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

SongEditTagControl::SongEditTagControl(QWidget *parent)
    : QWidget(parent), m_add(new QToolButton(this)), m_fieldGroup(new QWidget(this)), m_field(new QLineEdit)
{
    setObjectName(u"addTagControl"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_add->setObjectName(u"addTagButton"_s);
    m_add->setText(u"Add Tag"_s);
    m_add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_add->setAutoRaise(true);
    m_add->setCursor(Qt::PointingHandCursor);
    const QFont caption = TextStyles::font(TextStyle::Caption);
    m_add->setFont(caption);
    // The icon is as tall as a line of the caption font, so it matches the button's text.
    const int iconSize = QFontMetrics(caption).height();
    m_add->setIcon(Icons::icon(u"plus.circle"_s, Color::brandAccent()));
    m_add->setIconSize(QSize(iconSize, iconSize));
    TextStyles::setTextColor(m_add, Color::brandAccent());
    m_add->setToolTip(u"Add a tag (lowercase, e.g. 'acoustic' or 'love-song')"_s);
    m_add->setAccessibleName(u"Add Tag"_s);
    m_add->setAccessibleDescription(u"Add a new tag to this song"_s);
    connect(m_add, &QToolButton::clicked, this, [this] { setAddingTag(true); });
    layout->addWidget(m_add, 0, Qt::AlignVCenter);

    auto *group = new QHBoxLayout(m_fieldGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(4);
    m_field->setParent(m_fieldGroup);
    m_field->setObjectName(u"newTagField"_s);
    m_field->setPlaceholderText(u"Tag name"_s);
    m_field->setFixedWidth(120);
    m_field->setAccessibleName(u"New tag name"_s);
    m_field->setAccessibleDescription(u"Type a tag name and press enter to add it"_s);
    connect(m_field, &QLineEdit::returnPressed, this, &SongEditTagControl::commitRequested);
    m_field->installEventFilter(this);
    group->addWidget(m_field, 0, Qt::AlignVCenter);

    QToolButton *confirm = symbolButton(u"checkmark.circle.fill"_s, Color::green(), m_fieldGroup);
    confirm->setObjectName(u"confirmTagButton"_s);
    confirm->setAccessibleName(u"Confirm tag"_s);
    confirm->setAccessibleDescription(u"Add this tag to the song"_s);
    connect(confirm, &QToolButton::clicked, this, &SongEditTagControl::commitRequested);
    group->addWidget(confirm, 0, Qt::AlignVCenter);

    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette());
    QToolButton *cancel = symbolButton(u"xmark.circle.fill"_s, secondary, m_fieldGroup);
    cancel->setObjectName(u"cancelTagButton"_s);
    cancel->setAccessibleName(u"Cancel adding tag"_s);
    connect(cancel, &QToolButton::clicked, this, &SongEditTagControl::reset);
    group->addWidget(cancel, 0, Qt::AlignVCenter);

    layout->addWidget(m_fieldGroup, 0, Qt::AlignVCenter);
    m_fieldGroup->hide();
}

bool SongEditTagControl::eventFilter(QObject *watched, QEvent *event)
{
    // Both event types are taken: accepting the ShortcutOverride claims the key, and only the
    // KeyPress then closes the field.
    if (watched == m_field && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only a bare Escape counts; Escape with any modifier goes on as usual.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Taken before the screen's Escape shortcut (Cancel) can see it.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                reset();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SongEditTagControl::setAddingTag(bool adding)
{
    // Asking for the current mode does nothing, and moves no focus.
    if (adding == m_adding)
        return;
    m_adding = adding;
    // The focus goes where the typing goes: into the field when it opens, back to the
    // button when the field it was in closes.
    const bool focusInField = m_fieldGroup->isAncestorOf(QApplication::focusWidget());
    m_add->setVisible(!adding);
    m_fieldGroup->setVisible(adding);
    // The size hint differs between the two modes, and the policy is fixed, so the layout must ask
    // for it again.
    updateGeometry();
    // Opening always focuses the field. Closing moves the focus to the button only when it was in
    // the field group, so closing from elsewhere leaves the focus alone.
    if (adding)
        m_field->setFocus(Qt::OtherFocusReason);
    else if (focusInField)
        m_add->setFocus(Qt::OtherFocusReason);
}

QString SongEditTagControl::newTagText() const
{
    return m_field->text();
}

void SongEditTagControl::setNewTagText(const QString &text)
{
    // Only sets the text; the field stays closed unless it is already open.
    m_field->setText(text);
}

void SongEditTagControl::reset()
{
    // Cleared before closing, so a later open starts with an empty field.
    m_field->clear();
    setAddingTag(false);
}
