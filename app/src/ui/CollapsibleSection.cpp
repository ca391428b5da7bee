/*
 * Builds a section whose header is a checkable tool button. Its toggled signal drives setExpanded,
 * which stores the state, brings the button, arrow and content visibility in line through refresh,
 * tells assistive technology of the change and emits expandedChanged. A private button subclass
 * lets an accessibility factory report the expanded, collapsed and checked states and offer toggle
 * and press actions.
 */
#include "CollapsibleSection.h"

#include "Mnemonic.h"
#include "TextStyles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The disclosure toggle of a section; its accessible interface adds the expanded state.
class DisclosureButton : public QToolButton
{
    Q_OBJECT

public:
    using QToolButton::QToolButton;
};

class DisclosureAccessible : public QAccessibleWidget
{
public:
    explicit DisclosureAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) { }

    QString text(QAccessible::Text t) const override
    {
        // Without an explicit accessible name, the name is the stored button text read back
        // through Mnemonic::displayed, since setTitle stores it through Mnemonic::escaped.
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return Mnemonic::displayed(button()->text());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.checkable = true;
        s.expanded = button()->isChecked();
        s.collapsed = !button()->isChecked();
        s.checked = button()->isChecked();
        return s;
    }

    QStringList actionNames() const override { return {toggleAction(), pressAction()}; }

    void doAction(const QString &action) override
    {
        // Both actions click the button, which toggles it and so runs setExpanded just as a mouse
        // press does.
        if (action == toggleAction() || action == pressAction())
            button()->click();
    }

private:
    QToolButton *button() const { return static_cast<QToolButton *>(widget()); }
};

QAccessibleInterface *disclosureFactory(const QString &, QObject *object)
{
    // Returning null for any other object leaves it to Qt's other factories.
    if (auto *button = qobject_cast<DisclosureButton *>(object))
        return new DisclosureAccessible(button);
    return nullptr;
}

} // namespace

CollapsibleSection::CollapsibleSection(const QString &title, QWidget *parent, bool expanded)
    : QWidget(parent), m_toggle(nullptr), m_layout(new QVBoxLayout(this)), m_expanded(expanded)
{
    // The static initialiser runs the lambda once, so the factory is installed on the first
    // section built and never twice.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(disclosureFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    m_toggle = new DisclosureButton(this);
    m_toggle->setObjectName(u"disclosureToggle"_s);
    m_toggle->setText(Mnemonic::escaped(title));
    m_toggle->setCheckable(true);
    m_toggle->setChecked(expanded);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setFont(TextStyles::font(TextStyle::Headline));
    m_toggle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    connect(m_toggle, &QToolButton::toggled, this, &CollapsibleSection::setExpanded);
    refresh();
}

QString CollapsibleSection::title() const
{
    return Mnemonic::displayed(m_toggle->text());
}

void CollapsibleSection::setTitle(const QString &title)
{
    m_toggle->setText(Mnemonic::escaped(title));
}

void CollapsibleSection::setContent(QWidget *content)
{
    // Passing the current content again does nothing, so it is not deleted out from under the
    // caller.
    if (m_content == content)
        return;
    // The earlier content is deleted; with none, this deletes null, which is harmless.
    delete m_content;
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_layout->addWidget(m_content);
    }
    refresh();
}

void CollapsibleSection::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    refresh();
    // The state flags that can change are marked so that assistive technology reads them again.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    changed.checked = true;
    QAccessibleStateChangeEvent event(m_toggle, changed);
    QAccessible::updateAccessibility(&event);
    Q_EMIT expandedChanged(expanded);
}

void CollapsibleSection::refresh()
{
    {
        // Signals are blocked so that bringing the button in line does not call setExpanded again
        // through toggled.
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(m_expanded);
    }
    m_toggle->setArrowType(m_expanded ? Qt::DownArrow : Qt::RightArrow);
    if (m_content)
        m_content->setVisible(m_expanded);
}

#include "CollapsibleSection.moc"
