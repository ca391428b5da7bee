/*
 * Shows whether the backend project holds the MCP server and, when it does, the configuration
 * snippet with a copy button. refresh works everything out again from the backend's project root:
 * it sets the state symbol and text, then shows either the snippet panel or the install banner,
 * and fills the snippet and server path only when installed. It runs at construction and on every
 * show, so changes made while the group was hidden appear when it opens. Copying goes through the
 * injected clipboard seam and shows a "Copied!" mark for a fixed time.
 */
#include "McpServerGroup.h"

#include "bridge/BackendViewModel.h"
#include "settings/SettingsWidgets.h"
#include "settings/core/McpSnippet.h"
#include "ui/Color.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/InfoBanner.h"
#include "ui/Labels.h"
#include "ui/SymbolView.h"
#include "ui/core/ToolTipText.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// How long the "Copied!" mark stays visible after a copy, in milliseconds.
constexpr int copiedMs = 2000;

} // namespace

McpServerGroup::McpServerGroup(BackendViewModel *backend, Seams seams, QWidget *parent)
    : QGroupBox(u"MCP Server (Claude Code Integration)"_s, parent), m_backend(backend), m_seams(std::move(seams))
{
    setObjectName(u"mcpGroup"_s);
    QVBoxLayout *stack = SettingsWidgets::groupStack(this, 12);

    auto *state = new QHBoxLayout;
    state->setSpacing(8);
    const QFont bold = TextStyles::boldFont(TextStyle::Callout);
    // The symbol's height matches the bold callout text beside it. It starts in the not-installed
    // look until refresh sets the real state.
    m_stateIcon = new SymbolView(u"xmark.circle.fill"_s, QFontMetrics(bold).height(), Color::orange(), this);
    state->addWidget(m_stateIcon, 0, Qt::AlignVCenter);
    m_stateText = Labels::bold(QString(), TextStyle::Callout, this);
    m_stateText->setObjectName(u"mcpState"_s);
    state->addWidget(m_stateText, 0, Qt::AlignVCenter);
    state->addStretch(1);
    stack->addLayout(state);

    // Holds everything shown only when the server is installed, so refresh can switch the whole
    // panel with one setVisible.
    m_available = new QWidget(this);
    auto *available = new QVBoxLayout(m_available);
    available->setContentsMargins(0, 0, 0, 0);
    available->setSpacing(12);
    QLabel *intro =
        Labels::make(u"Add this snippet to your Claude Code MCP config to give Claude access to your lyrantis tools:"_s,
                     TextStyle::Caption, TextForeground::Secondary, m_available);
    intro->setWordWrap(true);
    available->addWidget(intro);

    m_snippet = new QPlainTextEdit(m_available);
    m_snippet->setObjectName(u"mcpSnippet"_s);
    m_snippet->setAccessibleName(u"MCP configuration snippet"_s);
    m_snippet->setReadOnly(true);
    // Read-only but selectable, so the user can still select and copy part of the snippet by hand.
    m_snippet->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_snippet->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::font(TextStyle::Caption).pointSizeF());
    m_snippet->setFont(mono);
    m_snippet->setFixedHeight(120);
    m_snippet->setStyleSheet(u"QPlainTextEdit#mcpSnippet { background: rgba(128, 128, 128, 15); "
                             u"border: 1px solid rgba(128, 128, 128, 51); border-radius: 6px; }"_s);
    available->addWidget(m_snippet);

    auto *copyRow = new QHBoxLayout;
    m_copy = new QPushButton(Icons::icon(u"doc.on.doc"_s), u"Copy to Clipboard"_s, m_available);
    m_copy->setAutoDefault(false);
    m_copy->setFont(TextStyles::font(TextStyle::Callout));
    copyRow->addWidget(m_copy);
    m_copiedMark =
        SettingsWidgets::symbolLabel(u"checkmark"_s, u"Copied!"_s, TextStyle::Caption, Color::green(), m_available);
    m_copiedMark->setObjectName(u"mcpCopied"_s);
    m_copiedMark->setVisible(false);
    copyRow->addWidget(m_copiedMark);
    copyRow->addStretch(1);
    auto *path = new ElidedLabel(m_available);
    path->setElideMode(Qt::ElideMiddle);
    // A minimum of zero characters lets the path shrink away entirely rather than forcing a width
    // onto the copy row.
    path->setMinimumCharacters(0);
    path->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    TextStyles::apply(path, TextStyle::Caption2, TextForeground::Tertiary);
    path->setObjectName(u"mcpPath"_s);
    m_path = path;
    // Stretch factor 1 gives the path whatever width the button and the mark leave over.
    copyRow->addWidget(m_path, 1);
    available->addLayout(copyRow);
    stack->addWidget(m_available);

    m_banner = new InfoBanner(
        u"terminal"_s,
        u"MCP optional dependency not installed. Run: pip install -e \".[mcp]\" in the lyrantis-agent project to "
        u"enable MCP server support for Claude Code."_s,
        this);
    m_banner->setObjectName(u"mcpNotInstalled"_s);
    stack->addWidget(m_banner);

    connect(m_copy, &QPushButton::clicked, this, &McpServerGroup::copy);
    refresh();
}

QString McpServerGroup::mcpConfigSnippet() const
{
    // Once the backend is gone (the QPointer is cleared) there is no project to describe, so the
    // snippet is an empty string.
    if (!m_backend)
        return {};
    return McpSnippet::text(McpSnippet::serverPath(m_backend->projectRoot()), m_backend->resolvedDataDirectory());
}

void McpServerGroup::refresh()
{
    const QString root = m_backend ? m_backend->projectRoot() : QString();
    // With no backend the && short-circuits, so isInstalled is never asked about the empty root
    // and the state reads as not installed.
    const bool installed = m_backend && McpSnippet::isInstalled(root);
    m_stateIcon->setSymbol(installed ? u"checkmark.circle.fill"_s : u"xmark.circle.fill"_s);
    m_stateIcon->setColor(installed ? Color::green() : Color::orange());
    m_stateText->setText(installed ? u"MCP Available"_s : u"MCP Not Installed"_s);
    m_available->setVisible(installed);
    m_banner->setVisible(!installed);
    if (!installed)
        return;
    const QString snippet = mcpConfigSnippet();
    // Comparing first avoids resetting the text, and any selection in it, when the snippet has not
    // changed.
    if (m_snippet->toPlainText() != snippet)
        m_snippet->setPlainText(snippet);
    m_path->setText(u"Path: "_s + McpSnippet::serverPath(root));
}

void McpServerGroup::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    // The base handler runs first, then the state is worked out again each time the group becomes
    // visible.
    refresh();
}

void McpServerGroup::copy()
{
    // The entry as shown beside the button.
    m_seams.clipboard().setText(m_snippet->toPlainText());
    // isCopied reports this flag until the timer clears it.
    m_copied = true;
    m_copiedMark->setVisible(true);
    // Every copy starts its own timer; the first to end hides the mark.
    QTimer::singleShot(copiedMs, this, [this] {
        m_copied = false;
        m_copiedMark->setVisible(false);
    });
}
