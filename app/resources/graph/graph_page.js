// The knowledge-graph page: lays the graph the application hands to loadGraphData out with a
// force layout and draws it on a canvas, and reports node clicks to the application's
// "graphBridge". Names and every other value of the graph are drawn as canvas text; nothing
// of the graph is ever put into the document as markup.
//
// The layout (graph_layout.js) runs in a worker beside the page, which takes its positions
// each frame; the graph library only zooms, pans and runs the frames. The page draws each
// frame itself, in a few batched paths: the links in one, the nodes in one per colour, then
// the labels above every node. Labels are shortened, drawn for the larger nodes first while
// they fit beside the labels already placed, and the node under the pointer gets its full name.
'use strict';

(function () {
    const TYPES = ['Person', 'Theme', 'Emotion'];
    const COLORS = ['#7C3AED', '#32ADE6', '#FF2D55', '#8E8E93']; // by type, the last for any other
    const LINK_COLOR = 'rgba(142, 142, 147, 0.35)';
    const LABEL_COLOR = '#3A3A3C';
    const LABEL_BACKGROUND = 'rgba(255, 255, 255, 0.72)';
    const HOVER_RING = 'rgba(60, 60, 67, 0.9)';
    const NODE_SIZE = 4;
    const MAX_VAL = 400;
    const DEFAULT_CHARGE = 180;
    // The longest a layout is watched settling before it is run to its rest at once.
    const LAYOUT_TIME_LIMIT_MS = 15000;
    // Labels: size on screen, longest shown text, how many per frame, and below how many
    // nodes every label is a candidate (above, only nodes at least this large on screen).
    const LABEL_FONT_PX = 11;
    const LABEL_MAX_CHARS = 22;
    const LABEL_BUDGET = 220;
    const ALL_LABELS_UP_TO = 150;
    // The sides of its node a label may take in a graph that small: below, above, right, left.
    const LABEL_SIDES = 4;
    const LABEL_MIN_SCREEN_RADIUS = 5;
    // Label occupancy: screen cells of this size, one byte each.
    const CELL = 8;
    // A click or hover within this many pixels of a small node still finds it.
    const MIN_HIT_PX = 5;

    let bridge = null;
    let graph = null;
    let records = new Map();
    let nodes = [];
    let links = [];
    let byRadius = []; // node indices, largest first
    let hovered = null;
    let pointer = null; // {x, y} in canvas pixels while the pointer is over the page
    let fitPending = false;
    let fitZoom = null;
    let redrawRequested = false;
    let settled = false;
    // The layout: in a worker when there is one, else run here.
    let worker = null;
    let workerFailed = false;
    let localLayout = null;
    let generation = 0;
    let tickPending = false;
    let finishing = false;
    let incoming = null;
    let layoutStart = 0;
    let lastStart = null; // what the current layout started from, to start it again here
    let frameStart = 0;
    let lastFrameEnd = 0;
    let occupancy = new Uint8Array(0);
    let occupancyColumns = 0;
    let occupancyRows = 0;
    // The labels placed in a frame (reused from frame to frame).
    const placed = [];
    const placedX = [];
    const placedY = [];

    // Set by tests and benchmarks only: collects drawn labels and frame times, and locates nodes.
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

    // A name cut to LABEL_MAX_CHARS characters (whole code points) with an ellipsis.
    function shortened(name) {
        const chars = Array.from(name.replace(/\s+/g, ' ').trim());
        return chars.length <= LABEL_MAX_CHARS ? chars.join('') : chars.slice(0, LABEL_MAX_CHARS - 1).join('') + '…';
    }

    function readGraph(data) {
        const next = [];
        const ids = new Set();
        records = new Map();
        for (const node of Array.isArray(data && data.nodes) ? data.nodes : []) {
            if (!node || typeof node !== 'object' || typeof node.id !== 'string' || ids.has(node.id))
                continue;
            const described = record(node);
            ids.add(described.id);
            records.set(described.id, described);
            const val = Math.min(MAX_VAL, Math.max(1, described.val));
            const typeIndex = TYPES.indexOf(described.type);
            next.push({ id: described.id, name: described.name, index: next.length, x: 0, y: 0,
                        radius: Math.sqrt(val) * NODE_SIZE, color: typeIndex < 0 ? COLORS.length - 1 : typeIndex,
                        label: shortened(described.name), labelWidth: 0, fullWidth: 0 });
        }
        // Links whose ends are not drawn are left out (the layout cannot place them).
        const byId = new Map(next.map(function (node) { return [node.id, node]; }));
        const nextLinks = [];
        for (const link of Array.isArray(data && data.links) ? data.links : []) {
            if (!link || typeof link !== 'object' || !byId.has(link.source) || !byId.has(link.target))
                continue;
            nextLinks.push({ source: byId.get(link.source), target: byId.get(link.target) });
        }
        return { nodes: next, links: nextLinks };
    }

    // One more frame while the layout rests (the library draws only while it moves).
    function requestRedraw() {
        if (graph && !redrawRequested) {
            redrawRequested = true;
            graph.autoPauseRedraw(false);
        }
    }

    // The node under a point of the canvas (CSS pixels), or null: the closest whose circle,
    // at least MIN_HIT_PX wide on screen, holds the point.
    function nodeAt(x, y) {
        if (!graph || !nodes.length)
            return null;
        const p = graph.screen2GraphCoords(x, y);
        const minRadius = MIN_HIT_PX / graph.zoom();
        let best = null;
        let bestScore = Infinity;
        for (let i = 0; i < nodes.length; ++i) {
            const node = nodes[i];
            const dx = p.x - node.x;
            const dy = p.y - node.y;
            const reach = Math.max(node.radius, minRadius);
            const d2 = dx * dx + dy * dy;
            if (d2 > reach * reach)
                continue;
            const score = d2 / (reach * reach);
            if (score < bestScore) {
                bestScore = score;
                best = node;
            }
        }
        return best;
    }

    function updateHover() {
        const found = pointer ? nodeAt(pointer.x, pointer.y) : null;
        if (found === hovered)
            return;
        hovered = found;
        const canvas = graph && document.querySelector('#graph canvas');
        if (canvas)
            canvas.style.cursor = hovered ? 'pointer' : '';
        requestRedraw();
    }

    function postClick(node, event) {
        const described = node && records.get(node.id);
        if (!described || !bridge || typeof bridge.postMessage !== 'function')
            return;
        bridge.postMessage({ action: 'nodeClick', node: described, shiftKey: !!(event && event.shiftKey) });
    }

    function measureLabels(ctx) {
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.font = LABEL_FONT_PX + 'px sans-serif';
        for (const node of nodes) {
            node.labelWidth = ctx.measureText(node.label).width;
            node.fullWidth = node.label === node.name ? node.labelWidth : 0;
        }
        ctx.restore();
    }

    // Marks the cells of a screen rectangle taken; false (marking nothing) when one was taken.
    function claim(left, top, width, height) {
        const c0 = Math.max(0, Math.floor(left / CELL));
        const c1 = Math.min(occupancyColumns - 1, Math.floor((left + width) / CELL));
        const r0 = Math.max(0, Math.floor(top / CELL));
        const r1 = Math.min(occupancyRows - 1, Math.floor((top + height) / CELL));
        for (let r = r0; r <= r1; ++r)
            for (let c = c0; c <= c1; ++c)
                if (occupancy[r * occupancyColumns + c])
                    return false;
        for (let r = r0; r <= r1; ++r)
            occupancy.fill(1, r * occupancyColumns + c0, r * occupancyColumns + c1 + 1);
        return true;
    }

    function drawFrame(ctx, scale) {
        const transform = ctx.getTransform();
        const ratio = window.devicePixelRatio || 1;
        const width = ctx.canvas.width / ratio;
        const height = ctx.canvas.height / ratio;
        // The part of the graph plane on screen, with a margin for the largest circles.
        const tx = transform.e / ratio;
        const ty = transform.f / ratio;
        const margin = 40 / scale + 2 * NODE_SIZE * Math.sqrt(MAX_VAL);
        const left = -tx / scale - margin;
        const top = -ty / scale - margin;
        const right = (width - tx) / scale + margin;
        const bottom = (height - ty) / scale + margin;

        // Links in one path.
        ctx.beginPath();
        for (let i = 0; i < links.length; ++i) {
            const a = links[i].source;
            const b = links[i].target;
            if (typeof a !== 'object' || typeof b !== 'object' || (a.x < left && b.x < left) || (a.x > right && b.x > right) || (a.y < top && b.y < top)
                || (a.y > bottom && b.y > bottom))
                continue;
            ctx.moveTo(a.x, a.y);
            ctx.lineTo(b.x, b.y);
        }
        ctx.lineWidth = 1 / scale;
        ctx.strokeStyle = LINK_COLOR;
        ctx.stroke();

        // Nodes in one path per colour; circles too small to tell from squares as squares.
        for (let c = 0; c < COLORS.length; ++c) {
            ctx.beginPath();
            let any = false;
            for (let i = 0; i < nodes.length; ++i) {
                const node = nodes[i];
                if (node.color !== c || node.x < left || node.x > right || node.y < top || node.y > bottom)
                    continue;
                const r = node.radius;
                if (r * scale < 1.5) {
                    ctx.rect(node.x - r, node.y - r, 2 * r, 2 * r);
                } else {
                    ctx.moveTo(node.x + r, node.y);
                    ctx.arc(node.x, node.y, r, 0, 2 * Math.PI);
                }
                any = true;
            }
            if (any) {
                ctx.fillStyle = COLORS[c];
                ctx.fill();
            }
        }
        if (hovered) {
            ctx.beginPath();
            ctx.arc(hovered.x, hovered.y, hovered.radius + 1.5 / scale, 0, 2 * Math.PI);
            ctx.lineWidth = 1.5 / scale;
            ctx.strokeStyle = HOVER_RING;
            ctx.stroke();
        }

        drawLabels(ctx, scale, ratio, tx, ty, width, height);
    }

    // Labels in screen pixels, above every node: larger nodes first, each only where it
    // overlaps no label placed before it; the hovered node's full name last, over the rest.
    function drawLabels(ctx, scale, ratio, tx, ty, width, height) {
        const columns = Math.ceil(width / CELL) + 1;
        const rows = Math.ceil(height / CELL) + 1;
        if (columns * rows > occupancy.length)
            occupancy = new Uint8Array(columns * rows);
        occupancyColumns = columns;
        occupancyRows = rows;
        occupancy.fill(0, 0, columns * rows);

        const hook = testHook();
        ctx.save();
        ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
        ctx.font = LABEL_FONT_PX + 'px sans-serif';
        ctx.textAlign = 'center';
        ctx.textBaseline = 'top';
        const lineHeight = LABEL_FONT_PX + 3;
        const all = nodes.length <= ALL_LABELS_UP_TO;
        let drawn = 0;
        placed.length = 0;
        placedX.length = 0;
        placedY.length = 0;
        if (hovered) {
            // The hovered name takes its place first, so that no other label covers it.
            const sx = hovered.x * scale + tx;
            const sy = hovered.y * scale + ty + hovered.radius * scale + 2;
            if (!hovered.fullWidth)
                hovered.fullWidth = ctx.measureText(hovered.name).width;
            claim(sx - hovered.fullWidth / 2 - 3, sy - 1, hovered.fullWidth + 6, lineHeight);
        }
        ctx.beginPath();
        for (let k = 0; k < byRadius.length && drawn < LABEL_BUDGET; ++k) {
            const node = nodes[byRadius[k]];
            const screenRadius = node.radius * scale;
            if (!all && screenRadius < LABEL_MIN_SCREEN_RADIUS)
                break; // the rest are smaller still
            if (node === hovered)
                continue;
            const nx = node.x * scale + tx;
            const ny = node.y * scale + ty;
            const w = node.labelWidth;
            // Below the node; in a small graph, where that is taken, above, right or left of it,
            // and below it all the same when every side is taken (each node keeps its name).
            let at = -1;
            let sx = 0, sy = 0;
            for (let side = 0; side < (all ? LABEL_SIDES : 1) && at < 0; ++side) {
                sx = side === 2 ? nx + screenRadius + 4 + w / 2 : side === 3 ? nx - screenRadius - 4 - w / 2 : nx;
                sy = side === 0 ? ny + screenRadius + 2 : side === 1 ? ny - screenRadius - 2 - lineHeight
                                                                     : ny - lineHeight / 2;
                if (sx + w / 2 < 0 || sx - w / 2 > width || sy > height || sy + lineHeight < 0)
                    continue;
                if (claim(sx - w / 2 - 2, sy - 1, w + 4, lineHeight))
                    at = side;
            }
            if (at < 0) {
                if (!all)
                    continue;
                sx = nx;
                sy = ny + screenRadius + 2;
                if (sx + w / 2 < 0 || sx - w / 2 > width || sy > height || sy + lineHeight < 0)
                    continue;
            }
            ctx.rect(sx - w / 2 - 2, sy - 1, w + 4, lineHeight);
            placedX.push(sx);
            placedY.push(sy);
            placed.push(node);
            ++drawn;
        }
        ctx.fillStyle = LABEL_BACKGROUND;
        ctx.fill();
        ctx.fillStyle = LABEL_COLOR;
        for (let i = 0; i < placed.length; ++i)
            ctx.fillText(placed[i].label, placedX[i], placedY[i]);
        if (hovered) {
            const sx = hovered.x * scale + tx;
            const sy = hovered.y * scale + ty + hovered.radius * scale + 2;
            const w = hovered.fullWidth;
            ctx.fillStyle = 'rgba(255, 255, 255, 0.92)';
            ctx.fillRect(sx - w / 2 - 3, sy - 1, w + 6, lineHeight);
            ctx.fillStyle = LABEL_COLOR;
            ctx.fillText(hovered.name, sx, sy);
        }
        ctx.restore();
        if (hook) {
            // The hovered node shows its whole name, which holds its label.
            hook.frameLabels = placed.map(function (node) { return node.label; });
            if (hovered)
                hook.frameLabels.push(hovered.label);
            hook.labels = hook.labels || [];
            for (let i = 0; i < placed.length && hook.labels.length < 10000; ++i)
                hook.labels.push(placed[i].label);
            if (hovered && hook.labels.length < 10000)
                hook.labels.push(hovered.name);
        }
    }

    // For tests: where a node is on screen (CSS pixels), and whether the layout rests.
    function locate(id) {
        const node = nodes.find(function (n) { return n.id === id; });
        if (!node || typeof node.x !== 'number')
            return null;
        const p = graph.graph2ScreenCoords(node.x, node.y);
        return { x: p.x, y: p.y, radius: node.radius * graph.zoom(), settled: settled };
    }

    // For tests: every node's place and radius on the graph plane.
    function layout() {
        return nodes.map(function (n) { return { id: n.id, x: n.x, y: n.y, radius: n.radius, label: n.label }; });
    }

    // For tests and benchmarks: how many pairs of drawn circles overlap.
    function overlaps() {
        return GraphLayout.overlaps(nodes.map(function (n) { return n.x; }), nodes.map(function (n) { return n.y; }),
                                    nodes.map(function (n) { return n.radius; }));
    }

    function recordFrame(drawing) {
        const now = performance.now();
        const hook = testHook();
        if (hook && !hook.locate) {
            hook.locate = locate;
            hook.layout = layout;
            hook.overlaps = overlaps;
            hook.fitted = fitted;
        }
        if (hook)
            hook.layoutInWorker = !!worker;
        // Frames of the settling layout only (once settled, drawing pauses until a change).
        if (hook && !hook.settled) {
            hook.frames = hook.frames || [];
            hook.frames.push({ work: now - frameStart, draw: drawing, interval: lastFrameEnd ? now - lastFrameEnd : 0 });
        }
        lastFrameEnd = now;
    }

    function setSettled() {
        settled = true;
        const hook = testHook();
        if (hook)
            hook.settled = true;
        if (fitPending) {
            fitPending = false;
            fitToGraph(400);
        }
        graph.autoPauseRedraw(!redrawRequested);
    }

    // Zooms and centres the view on every node with its label's room.
    function fitToGraph(duration) {
        if (!nodes.length)
            return;
        let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
        for (const node of nodes) {
            x0 = Math.min(x0, node.x - node.radius);
            x1 = Math.max(x1, node.x + node.radius);
            y0 = Math.min(y0, node.y - node.radius);
            y1 = Math.max(y1, node.y + node.radius);
        }
        const padding = 40;
        const k = Math.max(1e-3, Math.min(8, (window.innerWidth - 2 * padding) / Math.max(1, x1 - x0),
                                          (window.innerHeight - 2 * padding - LABEL_FONT_PX) / Math.max(1, y1 - y0)));
        graph.centerAt((x0 + x1) / 2, (y0 + y1) / 2 + LABEL_FONT_PX / 2 / k, duration);
        graph.zoom(k, duration);
        fitZoom = k;
    }

    // For tests: whether the view has come to the zoom of the last fit (its last move).
    function fitted() {
        return fitZoom !== null && Math.abs(graph.zoom() - fitZoom) <= 1e-3 * fitZoom;
    }

    function applyPositions(positions) {
        const count = Math.min(nodes.length, positions.length / 2);
        for (let i = 0; i < count; ++i) {
            nodes[i].x = positions[2 * i];
            nodes[i].y = positions[2 * i + 1];
        }
        if (pointer)
            updateHover();
    }

    // Each frame: the worker's latest positions are taken and the next step asked for; without
    // a worker, one step runs here.
    function stepLayout() {
        if (settled)
            return;
        if (performance.now() - layoutStart > LAYOUT_TIME_LIMIT_MS && !finishing) {
            // Too long to watch: the layout is run to its rest at once.
            finishing = true;
            if (worker) {
                worker.postMessage({ type: 'finish', generation: generation });
            } else if (localLayout) {
                localLayout.finish();
                applyPositions(localLayout.positions());
                setSettled();
                return;
            } else {
                setSettled();
                return;
            }
        }
        if (worker) {
            if (incoming) {
                const answer = incoming;
                incoming = null;
                applyPositions(new Float64Array(answer.positions));
                if (answer.settled) {
                    setSettled();
                    return;
                }
            }
            if (!tickPending && !finishing) {
                tickPending = true;
                worker.postMessage({ type: 'tick', generation: generation });
            }
        } else if (localLayout) {
            localLayout.tick();
            applyPositions(localLayout.positions());
            if (localLayout.isSettled())
                setSettled();
        }
    }

    function startWorker() {
        if (worker || workerFailed || typeof Worker !== 'function')
            return;
        try {
            worker = new Worker('qrc:///graph/graph_layout.js');
        } catch (error) {
            worker = null;
            workerFailed = true;
            return;
        }
        worker.onmessage = function (event) {
            const answer = event.data || {};
            if (answer.generation !== generation)
                return;
            tickPending = false;
            incoming = answer;
        };
        worker.onerror = function () {
            // No worker after all: the layout runs here from now on.
            worker = null;
            workerFailed = true;
            if (!settled)
                startLayout(lastStart);
        };
    }

    function startLayout(start) {
        lastStart = start;
        ++generation;
        tickPending = false;
        finishing = false;
        incoming = null;
        layoutStart = performance.now();
        startWorker();
        if (worker) {
            localLayout = null;
            worker.postMessage({ type: 'start', generation: generation, radii: start.radii.buffer.slice(0),
                                 links: start.links.buffer.slice(0), charge: start.charge, distance: start.distance });
        } else if (typeof GraphLayout === 'function') {
            localLayout = new GraphLayout(start.radii, start.links, start.charge, start.distance);
        }
    }

    function ensureGraph() {
        if (graph)
            return graph;
        const container = document.getElementById('graph');
        graph = ForceGraph()(container)
            .width(window.innerWidth)
            .height(window.innerHeight)
            .backgroundColor('rgba(0, 0, 0, 0)')
            .nodeLabel(null)
            .linkLabel(null)
            // The library holds no graph: the page lays it out, draws it and finds nodes by
            // their coordinates; the library zooms, pans and runs the frames.
            .enablePointerInteraction(false)
            .enableNodeDrag(false)
            .cooldownTicks(0)
            .onBackgroundClick(function (event) {
                const node = nodeAt(event.offsetX, event.offsetY);
                if (node)
                    postClick(node, event);
            })
            .onRenderFramePre(function () {
                frameStart = performance.now();
                stepLayout();
            })
            .onRenderFramePost(function (ctx, scale) {
                if (redrawRequested) {
                    redrawRequested = false;
                    graph.autoPauseRedraw(settled);
                }
                const drawStart = performance.now();
                drawFrame(ctx, scale);
                recordFrame(performance.now() - drawStart);
            });
        const canvas = container.querySelector('canvas');
        canvas.addEventListener('pointermove', function (event) {
            pointer = event.buttons ? null : { x: event.offsetX, y: event.offsetY };
            updateHover();
        }, { passive: true });
        canvas.addEventListener('pointerleave', function () {
            pointer = null;
            updateHover();
        }, { passive: true });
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
        nodes = next.nodes;
        links = next.links;
        byRadius = nodes.map(function (_, i) { return i; }).sort(function (a, b) {
            return nodes[b].radius - nodes[a].radius;
        });
        measureLabels(document.querySelector('#graph canvas').getContext('2d'));
        hovered = null;
        lastFrameEnd = 0;
        fitPending = true;
        fitZoom = null;
        settled = false;
        const hook = testHook();
        if (hook)
            hook.settled = false;
        const radii = new Float64Array(nodes.length);
        for (const node of nodes)
            radii[node.index] = node.radius;
        const pairs = new Int32Array(2 * links.length);
        links.forEach(function (link, k) {
            pairs[2 * k] = link.source.index;
            pairs[2 * k + 1] = link.target.index;
        });
        startLayout({ radii: radii, links: pairs, charge: strength, distance: 20 + strength / 6 });
        // Where the layout starts, until its first step arrives.
        if (typeof GraphLayout === 'function')
            applyPositions(GraphLayout.initialPositions(nodes.length));
        instance.centerAt(0, 0);
        instance.zoom(nodes.length ? Math.min(4, 4 / Math.cbrt(nodes.length)) : 1);
        instance.autoPauseRedraw(false);
    };
})();
