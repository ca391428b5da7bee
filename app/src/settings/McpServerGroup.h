#pragma once

#include "ui/seams/Seams.h"

#include <QGroupBox>
#include <QPointer>

class BackendViewModel;
class InfoBanner;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SymbolView;

// The "MCP Server (Claude Code Integration)" group: whether the backend project holds the
// code-assistant server and, when it does, its configuration entry with a copy button.
// The state is worked out again on every refresh(); nothing watches the file system.
class McpServerGroup : public QGroupBox
{
    Q_OBJECT

public:
    McpServerGroup(BackendViewModel *backend, Seams seams, QWidget *parent = nullptr);

    // The entry for the backend's project and data folder.
    QString mcpConfigSnippet() const;
    bool isCopied() const { return m_copied; }

    void refresh();

    QPlainTextEdit *snippetView() const { return m_snippet; }
    QPushButton *copyButton() const { return m_copy; }
    InfoBanner *notInstalledBanner() const { return m_banner; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void copy();

    QPointer<BackendViewModel> m_backend;
    Seams m_seams;
    bool m_copied = false;
    SymbolView *m_stateIcon;
    QLabel *m_stateText;
    QWidget *m_available;
    QPlainTextEdit *m_snippet;
    QPushButton *m_copy;
    QWidget *m_copiedMark;
    QLabel *m_path;
    InfoBanner *m_banner;
};
