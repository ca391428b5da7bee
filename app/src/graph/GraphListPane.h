#pragma once

#include <QWidget>
#include <optional>

class GraphSegmentPicker;
class InfoBanner;
class QAbstractItemModel;
class QLabel;
class QListView;
class QStackedWidget;

// The list mode of the knowledge graph: the category picker, the empty-graph banner and the
// list on the left, the selected entry's description on the right. It holds no state of its
// own; the screen sets what it shows and hears the user's choices.
class GraphListPane : public QWidget
{
    Q_OBJECT

public:
    // The hint shown while the knowledge graph holds nothing.
    static QString emptyMessage();

    explicit GraphListPane(QWidget *parent = nullptr);

    void setCategoryIndex(int index);
    void setModel(QAbstractItemModel *model);
    void setBannerVisible(bool visible);
    // Selects the row with the key (none clears) without reporting it.
    void selectKey(const std::optional<QString> &key);
    // The detail pane: the progress indicator while loading, else the text, else the hint.
    void setDetail(bool loading, const QString &text);

    QListView *listView() const { return m_list; }

Q_SIGNALS:
    void categoryChosen(int index);
    void selectionChanged(const std::optional<QString> &key);
    void contextMenuRequested(const QString &key, const QPoint &globalPos);

private:
    void reportSelection();

    GraphSegmentPicker *m_picker;
    InfoBanner *m_banner;
    QListView *m_list;
    QStackedWidget *m_detail;
    QLabel *m_text;
    bool m_silent = false;
};
