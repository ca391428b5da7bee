// The knowledge-graph page: draws the graph the application hands to loadGraphData with a
// force layout on a canvas, and reports node clicks to the application's "graphBridge".
// Names and every other value of the graph are drawn as canvas text; nothing of the graph
// is ever put into the document as markup.
'use strict';

(function () {
    const COLORS = { Person: '#7C3AED', Theme: '#32ADE6', Emotion: '#FF2D55' };
    const OTHER_COLOR = '#8E8E93';
    const LINK_COLOR = 'rgba(142, 142, 147, 0.35)';
    const LABEL_COLOR = 'rgba(110, 110, 118, 1)';
    const NODE_SIZE = 4;
    const MAX_VAL = 400;
    // Up to this many nodes every label is drawn; above, only labels that are large enough
    // on screen and the hovered node's.
    const ALL_LABELS_UP_TO = 150;
    const DEFAULT_CHARGE = 180;

    let bridge = null;
    let graph = null;
    let records = new Map();
    let nodeCount = 0;
    let hovered = null;
    let fitPending = false;
    let frameStart = 0;
    let lastFrameEnd = 0;

    // Set by tests and benchmarks only: collects drawn labels and frame times.
    function testHook() {
        const hook = window._graphTestHook;
        return hook && typeof hook === 'object' ? hook : null;
    }

    if (typeof QWebChannel === 'function' && window.qt && window.qt.webChannelTransport) {
        new QWebChannel(window.qt.webChannelTransport, function (channel) {
            bridge = channel.objects.graphBridge || null;
        });
    }

    function decodeUtf8(binary) {
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; ++i)
            bytes[i] = binary.charCodeAt(i) & 0xff;
        return new TextDecoder('utf-8').decode(bytes);
    }

    function isInteger(value) {
        return typeof value === 'number' && Number.isInteger(value);
    }

    // The node as the application describes it: only the known members, with their types.
    function record(node) {
        const out = { id: node.id, name: typeof node.name === 'string' ? node.name : '',
                      type: typeof node.type === 'string' ? node.type : '', val: isInteger(node.val) ? node.val : 0 };
        if (typeof node.role === 'string')
            out.role = node.role;
        for (const key of ['chunk_count', 'frequency', 'occurrences'])
            if (isInteger(node[key]))
                out[key] = node[key];
        if (typeof node.avg_intensity === 'number' && Number.isFinite(node.avg_intensity))
            out.avg_intensity = node.avg_intensity;
        return out;
    }

    function readGraph(data) {
        const nodes = [];
        const ids = new Set();
        records = new Map();
        for (const node of Array.isArray(data && data.nodes) ? data.nodes : []) {
            if (!node || typeof node !== 'object' || typeof node.id !== 'string' || ids.has(node.id))
                continue;
            const described = record(node);
            ids.add(described.id);
            records.set(described.id, described);
            nodes.push({ id: described.id, name: described.name, type: described.type,
                         val: Math.min(MAX_VAL, Math.max(1, described.val)) });
        }
        // Links whose ends are not drawn are left out (the layout cannot place them).
        const links = [];
        for (const link of Array.isArray(data && data.links) ? data.links : []) {
            if (!link || typeof link !== 'object' || !ids.has(link.source) || !ids.has(link.target))
                continue;
            links.push({ source: link.source, target: link.target });
        }
        return { nodes: nodes, links: links };
    }

    function radiusOf(node) {
        return Math.sqrt(node.val) * NODE_SIZE;
    }

    function drawLabel(node, ctx, scale) {
        const radius = radiusOf(node);
        if (!(nodeCount <= ALL_LABELS_UP_TO || node === hovered || radius * scale >= 10))
            return;
        const size = 12 / scale;
        ctx.font = size + 'px sans-serif';
        ctx.textAlign = 'center';
        ctx.textBaseline = 'top';
        ctx.fillStyle = LABEL_COLOR;
        ctx.fillText(node.name, node.x, node.y + radius + 2 / scale);
        const hook = testHook();
        if (hook) {
            hook.labels = hook.labels || [];
            if (hook.labels.length < 10000)
                hook.labels.push(node.name);
        }
    }

    function postClick(node, event) {
        const described = node && records.get(node.id);
        if (!described || !bridge || typeof bridge.postMessage !== 'function')
            return;
        bridge.postMessage({ action: 'nodeClick', node: described, shiftKey: !!(event && event.shiftKey) });
    }

    function recordFrame() {
        const now = performance.now();
        const hook = testHook();
        // Frames of the settling layout only (once settled, drawing pauses until a change).
        if (hook && !hook.settled) {
            hook.frames = hook.frames || [];
            hook.frames.push({ work: now - frameStart, interval: lastFrameEnd ? now - lastFrameEnd : 0 });
        }
        lastFrameEnd = now;
    }

    function ensureGraph() {
        if (graph)
            return graph;
        const container = document.getElementById('graph');
        graph = ForceGraph()(container)
            .width(window.innerWidth)
            .height(window.innerHeight)
            .backgroundColor('rgba(0, 0, 0, 0)')
            .nodeId('id')
            .nodeVal('val')
            .nodeRelSize(NODE_SIZE)
            .nodeLabel(null)
            .linkLabel(null)
            .nodeColor(function (node) { return COLORS[node.type] || OTHER_COLOR; })
            .linkColor(function () { return LINK_COLOR; })
            // One colour and width for every link: the canvas draws them in one batch.
            .linkWidth(1)
            // Links take no clicks: the hit-test canvas draws nodes only.
            .linkPointerAreaPaint(function () {})
            .nodeCanvasObjectMode(function () { return 'after'; })
            .nodeCanvasObject(drawLabel)
            .onNodeHover(function (node) { hovered = node || null; })
            .onNodeClick(postClick)
            .onEngineStop(function () {
                const hook = testHook();
                if (hook)
                    hook.settled = true;
                if (fitPending) {
                    fitPending = false;
                    graph.zoomToFit(400, 40);
                }
            })
            .onRenderFramePre(function () { frameStart = performance.now(); })
            .onRenderFramePost(recordFrame)
            .d3AlphaDecay(0.05)
            .d3AlphaMin(0.002)
            .cooldownTime(15000);
        window.addEventListener('resize', function () {
            graph.width(window.innerWidth).height(window.innerHeight);
        });
        return graph;
    }

    // Replaces the drawn graph. `binary` holds the UTF-8 bytes of the graph's JSON text, one
    // character per byte; window._chargeStrength is the spacing chosen in the application.
    window.loadGraphData = function (binary) {
        const data = JSON.parse(decodeUtf8(String(binary)));
        const next = readGraph(data);
        const charge = Number(window._chargeStrength);
        const strength = Number.isFinite(charge) && charge > 0 ? charge : DEFAULT_CHARGE;
        const instance = ensureGraph();
        instance.d3Force('charge').strength(-strength);
        instance.d3Force('link').distance(20 + strength / 6);
        hovered = null;
        lastFrameEnd = 0;
        nodeCount = next.nodes.length;
        fitPending = true;
        const hook = testHook();
        if (hook)
            hook.settled = false;
        instance.graphData(next);
    };
})();
