#pragma once

#include "shell/help/core/HelpContent.h"

#include <QWidget>

class HelpSection;
class QListWidget;
class QScrollArea;

// The Help tab: a sidebar of the twelve topics beside the selected topic's page.
class HelpView : public QWidget
{
    Q_OBJECT

public:
    explicit HelpView(QWidget *parent = nullptr);

    HelpTopic selectedTopic() const { return m_selectedTopic; }
    void setSelectedTopic(HelpTopic topic);

    QListWidget *sidebar() const { return m_sidebar; }
    // The page shown for the selected topic.
    HelpSection *page() const { return m_page; }

private:
    void showPage();
    static HelpSection *topicContent(HelpTopic topic);

    HelpTopic m_selectedTopic = HelpTopic::gettingStarted;
    QListWidget *m_sidebar;
    QScrollArea *m_detail;
    HelpSection *m_page = nullptr;
};
