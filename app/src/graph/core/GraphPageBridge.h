#pragma once

#include "bridge/records/ForceGraphData.h"

#include <QHash>
#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

// The application's side of the graph page: hands the page the graph to draw (retrying
// while the page is still loading) and turns the page's click messages into node clicks.
//
// The graph reaches the page only as base64 text inside a fixed script, and a click is
// accepted only for a node id of the graph last handed over; the node then comes from
// that graph, never from the message.
class GraphPageBridge : public QObject
{
    Q_OBJECT

public:
    // What the bridge needs of a page: running a script and hearing how it ended.
    class Page
    {
    public:
        using Done = std::function<void(const QVariant &result, const std::optional<QString> &error)>;
        virtual ~Page() = default;
        // Runs the script; `done` gets its value, or an error text when the page reports one.
        virtual void runScript(const QString &script, Done done) = 0;
    };

    using NodeClick = std::function<void(const ForceGraphNode &node, bool shift)>;

    static constexpr int maxAttempts = 20;
    static constexpr int retryDelayMs = 500;
    static constexpr double defaultSpacing = 180;

    explicit GraphPageBridge(NodeClick onNodeClick, QObject *parent = nullptr);

    // The page to talk to; none while there is no page (attempts then do nothing).
    void setPage(Page *page);

    // Hands over the graph and spacing to show; the same pair again after it was shown costs
    // nothing, another pair starts a fresh budget of attempts.
    void update(const std::optional<ForceGraphData> &graphData, double spacing);
    // One attempt to hand the pending graph to the page.
    void attemptInjection();
    // A message the page posted to "graphBridge"; anything but a click on a known node is dropped.
    void receiveMessage(const QVariant &body);

    // The script that hands the page a graph, or none (with the reason) when it cannot be encoded.
    static std::optional<QString> injectionScript(const ForceGraphData &data, double spacing, QString *error = nullptr);

    bool hasInjected() const { return m_hasInjected; }
    const std::optional<ForceGraphData> &pendingData() const { return m_pendingData; }
    double pendingSpacing() const { return m_pendingSpacing; }
    int retryCount() const { return m_retryCount; }

    // Tests: a shorter pause between attempts.
    void setRetryDelay(int milliseconds) { m_retryDelay = milliseconds; }

private:
    void finishAttempt(quint64 generation, const QVariant &result, const std::optional<QString> &error);
    void scheduleRetry();

    NodeClick m_onNodeClick;
    Page *m_page = nullptr;
    bool m_hasInjected = false;
    std::optional<ForceGraphData> m_pendingData;
    double m_pendingSpacing = defaultSpacing;
    int m_retryCount = 0;
    int m_retryDelay = retryDelayMs;
    // Bumped whenever another graph or spacing is handed over: answers for older ones are stale.
    quint64 m_generation = 0;
    QHash<QString, qsizetype> m_nodeRows; // node id → position in the pending graph
};
