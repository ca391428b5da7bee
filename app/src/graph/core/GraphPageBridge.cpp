/*
 * Carries a graph from the application into the web page and clicks back out. update stores the
 * pending graph, indexes its node ids and starts attemptInjection, which runs a script through the
 * Page. finishAttempt marks success when the page answers "ok", and otherwise schedules another
 * try, up to maxAttempts per graph and spacing pair. A generation counter, bumped when that pair
 * changes, makes late answers for an older pair be ignored. receiveMessage accepts only nodeClick
 * messages whose id is in the pending graph, and calls the click callback on a later event-loop
 * turn.
 */
#include "GraphPageBridge.h"

#include "bridge/AppLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Only values that are present are checked; a node without an intensity or a link without a weight
// passes.
bool allFinite(const ForceGraphData &data)
{
    for (const ForceGraphNode &node : data.nodes)
        if (node.avgIntensity && !std::isfinite(*node.avgIntensity))
            return false;
    for (const ForceGraphLink &link : data.links)
        if (link.weight && !std::isfinite(*link.weight))
            return false;
    return true;
}

// Accepts three shapes: a variant map, a JSON object, or a JSON value holding an object. Anything
// else yields an empty map, which receiveMessage treats as no message.
QVariantMap asMap(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QVariantMap>())
        return value.toMap();
    if (value.metaType() == QMetaType::fromType<QJsonObject>())
        return value.toJsonObject().toVariantMap();
    if (value.metaType() == QMetaType::fromType<QJsonValue>() && value.toJsonValue().isObject())
        return value.toJsonValue().toObject().toVariantMap();
    return {};
}

// Tells an empty object apart from a non-object, which asMap's empty result cannot.
bool isMap(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QVariantMap>()
        || value.metaType() == QMetaType::fromType<QJsonObject>()
        || (value.metaType() == QMetaType::fromType<QJsonValue>() && value.toJsonValue().isObject());
}

} // namespace

GraphPageBridge::GraphPageBridge(NodeClick onNodeClick, QObject *parent)
    : QObject(parent), m_onNodeClick(std::move(onNodeClick))
{ }

void GraphPageBridge::setPage(Page *page)
{
    m_page = page;
}

void GraphPageBridge::update(const std::optional<ForceGraphData> &graphData, double spacing)
{
    if (!graphData)
        return;
    const bool same = m_pendingData && *m_pendingData == *graphData && m_pendingSpacing == spacing;
    // Repeating a pair that already reached the page does nothing. Repeating one still being
    // attempted falls through and spends one more attempt of the same budget.
    if (m_hasInjected && same)
        return;
    if (!same) {
        m_hasInjected = false;
        m_retryCount = 0;
        ++m_generation;
    }
    // The node index is rebuilt only when the graph itself differs; a change of spacing alone
    // keeps it but still bumps the generation above.
    if (!m_pendingData || !(*m_pendingData == *graphData)) {
        m_pendingData = graphData;
        m_nodeRows.clear();
        for (qsizetype i = 0; i < m_pendingData->nodes.size(); ++i)
            m_nodeRows.insert(m_pendingData->nodes.at(i).id, i);
    }
    m_pendingSpacing = spacing;
    attemptInjection();
}

std::optional<QString> GraphPageBridge::injectionScript(const ForceGraphData &data, double spacing, QString *error)
{
    if (!allFinite(data)) {
        if (error)
            *error = u"a number of the graph is not finite"_s;
        return std::nullopt;
    }
    const QByteArray json = QJsonDocument(data.toJson().toObject()).toJson(QJsonDocument::Compact);
    // Base64 holds neither character, so the escaping changes nothing; it keeps the literal
    // closed whatever the encoder gives.
    QString base64 = QString::fromLatin1(json.toBase64());
    base64.replace(u"\\"_s, u"\\\\"_s);
    base64.replace(u"'"_s, u"\\'"_s);
    // A non-finite spacing falls back to defaultSpacing (180). A finite one is truncated toward
    // zero, so 150.9 becomes 150.
    const qint64 strength = std::isfinite(spacing) ? qint64(spacing) : qint64(defaultSpacing);
    // The page answers 'notready' while loadGraphData is not yet defined, which finishAttempt
    // treats as a reason to retry.
    return u"(function(){if(typeof loadGraphData==='function'){window._chargeStrength="_s + QString::number(strength)
        + u";loadGraphData(atob('"_s + base64 + u"'));return 'ok'}else{return 'notready'}})()"_s;
}

void GraphPageBridge::attemptInjection()
{
    // Without a page nothing is counted, so calls made before setPage do not use up the budget.
    if (m_hasInjected || !m_pendingData || !m_page)
        return;
    // The count rises before each try, so with maxAttempts 20 the twenty-first call stops; only
    // update resets it, when the pair changes.
    if (++m_retryCount > maxAttempts)
        return;
    QString failure;
    const std::optional<QString> script = injectionScript(*m_pendingData, m_pendingSpacing, &failure);
    // An encoding failure is logged and not retried, because the data stays the same until the
    // next update.
    if (!script) {
        AppLog::error(u"Graph data encoding failed: "_s + failure);
        return;
    }
    // The guarded pointer makes a callback that arrives after the bridge is destroyed do nothing.
    QPointer<GraphPageBridge> self(this);
    const quint64 generation = m_generation;
    m_page->runScript(*script, [self, generation](const QVariant &result, const std::optional<QString> &error) {
        if (self)
            self->finishAttempt(generation, result, error);
    });
}

void GraphPageBridge::finishAttempt(quint64 generation, const QVariant &result, const std::optional<QString> &error)
{
    // An answer for a graph or spacing handed over before the current one says nothing
    // about the current one, whose own attempts are running.
    if (generation != m_generation)
        return;
    if (error) {
        AppLog::error(u"Graph injection failed: "_s + *error);
        scheduleRetry();
        return;
    }
    if (result.metaType() == QMetaType::fromType<QString>() && result.toString() == u"ok"_s) {
        m_hasInjected = true;
        return;
    }
    scheduleRetry();
}

void GraphPageBridge::scheduleRetry()
{
    // With this as the timer's context, no retry fires once the bridge is gone.
    QTimer::singleShot(m_retryDelay, this, &GraphPageBridge::attemptInjection);
}

void GraphPageBridge::receiveMessage(const QVariant &body)
{
    const QVariantMap message = asMap(body);
    if (message.isEmpty())
        return;
    const QVariant action = message.value(u"action"_s);
    if (action.metaType() != QMetaType::fromType<QString>() || action.toString() != u"nodeClick"_s)
        return;
    const QVariant nodeValue = message.value(u"node"_s);
    if (!isMap(nodeValue))
        return;
    const QVariant id = asMap(nodeValue).value(u"id"_s);
    if (id.metaType() != QMetaType::fromType<QString>() || !m_pendingData)
        return;
    const auto row = m_nodeRows.constFind(id.toString());
    if (row == m_nodeRows.cend())
        return;
    const QVariant shiftValue = message.value(u"shiftKey"_s);
    // Shift counts only when shiftKey is an actual boolean true; a missing or non-boolean value
    // means no shift.
    const bool shift = shiftValue.metaType() == QMetaType::fromType<bool>() && shiftValue.toBool();
    // The node is copied, so the deferred call still has it if update replaces the pending graph
    // first.
    const ForceGraphNode node = m_pendingData->nodes.at(*row);
    // Called after the message has been handled, like any other queued event.
    QTimer::singleShot(0, this, [this, node, shift] {
        if (m_onNodeClick)
            m_onNodeClick(node, shift);
    });
}
