// The force layout of the knowledge-graph page, in plain arrays: many-body repulsion over a
// quadtree (the spacing the application sets), springs along the links, collision by radius,
// a pull toward the middle that keeps separate groups in view, and cooling until it rests.
// Run by a worker beside the page (so that the page's frames only draw), or by the page
// itself when it has no worker.
'use strict';

(function (scope) {
    const VELOCITY_KEEP = 0.6;
    const ALPHA_DECAY = 0.05;
    const ALPHA_MIN = 0.002;
    const THETA2 = 0.81;
    const COLLIDE_PADDING = 3;
    const COLLIDE_STRENGTH = 0.8;
    const GRAVITY = 0.04;
    const INITIAL_RADIUS = 10;
    const INITIAL_ANGLE = Math.PI * (3 - Math.sqrt(5));
    // Quadtree subdivision stops here; points closer than that share a leaf.
    const MAX_DEPTH = 40;
    // Once the layout rests, circles still touching are moved apart in at most this many passes.
    const SEPARATE_PASSES = 400;

    // radii: one per node; links: (source, target) index pairs; charge: the repulsion (the
    // spacing); distance: the springs' length.
    function GraphLayout(radii, links, charge, distance) {
        const n = radii.length;
        this.n = n;
        this.radii = radii;
        this.links = links;
        this.charge = -charge;
        this.distance = distance;
        this.alpha = 1;
        this.x = new Float64Array(n);
        this.y = new Float64Array(n);
        this.vx = new Float64Array(n);
        this.vy = new Float64Array(n);
        const start = GraphLayout.initialPositions(n);
        for (let i = 0; i < n; ++i) {
            this.x[i] = start[2 * i];
            this.y[i] = start[2 * i + 1];
        }
        // Springs: strength 1 / the smaller degree, the ends moved by the other's share.
        const degree = new Int32Array(n);
        for (let k = 0; k < links.length; k += 2) {
            ++degree[links[k]];
            ++degree[links[k + 1]];
        }
        const count = links.length / 2;
        this.linkStrength = new Float64Array(count);
        this.linkBias = new Float64Array(count);
        for (let k = 0; k < count; ++k) {
            const s = degree[links[2 * k]];
            const t = degree[links[2 * k + 1]];
            this.linkStrength[k] = 1 / Math.min(s, t);
            this.linkBias[k] = s / (s + t);
        }
        // Quadtree storage (grown when a layout needs more).
        const cells = 4 * n + 64;
        this.child = new Int32Array(cells * 4);
        this.cellX = new Float64Array(cells);
        this.cellY = new Float64Array(cells);
        this.cellValue = new Float64Array(cells);
        this.cellPoint = new Int32Array(cells); // a leaf's first point, -1 for an inner cell
        this.pointNext = new Int32Array(n); // further points of the same leaf
        this.stack = new Int32Array(cells);
        this.stackSize = new Float64Array(cells);
        this.cellCount = 0;
        // Collision grid.
        let buckets = 16;
        while (buckets < n * 2)
            buckets *= 2;
        this.head = new Int32Array(buckets);
        this.next = new Int32Array(n);
        this.gridX = new Int32Array(n);
        this.gridY = new Int32Array(n);
        this.maxRadius = 0;
        for (let i = 0; i < n; ++i)
            this.maxRadius = Math.max(this.maxRadius, radii[i]);
        this.seed = 1;
    }

    // Where n nodes start: a sunflower spiral around the middle, as (x, y) pairs.
    GraphLayout.initialPositions = function (n) {
        const out = new Float64Array(2 * n);
        for (let i = 0; i < n; ++i) {
            const r = INITIAL_RADIUS * Math.sqrt(0.5 + i);
            const a = i * INITIAL_ANGLE;
            out[2 * i] = r * Math.cos(a);
            out[2 * i + 1] = r * Math.sin(a);
        }
        return out;
    };

    GraphLayout.prototype.jiggle = function () {
        // A tiny deterministic nudge for points that coincide.
        this.seed = (this.seed * 1664525 + 1013904223) >>> 0;
        return (this.seed / 4294967296 - 0.5) * 1e-6;
    };

    GraphLayout.prototype.isSettled = function () {
        return this.alpha < ALPHA_MIN;
    };

    // Runs the layout to its rest at once (the same rest as step by step), circles moved apart.
    GraphLayout.prototype.finish = function () {
        while (this.tick())
            ;
    };

    // One step of the layout; false once it rests. The step that brings it to rest also moves
    // apart the circles that the forces left touching.
    GraphLayout.prototype.tick = function () {
        if (this.isSettled())
            return false;
        this.step();
        if (this.isSettled())
            this.separate();
        return true;
    };

    GraphLayout.prototype.step = function () {
        this.alpha += (0 - this.alpha) * ALPHA_DECAY;
        const alpha = this.alpha;
        this.applyLinks(alpha);
        this.applyCharge(alpha);
        this.applyCollision();
        this.applyGravity(alpha);
        const n = this.n;
        const x = this.x, y = this.y, vx = this.vx, vy = this.vy;
        let sx = 0, sy = 0;
        for (let i = 0; i < n; ++i) {
            vx[i] *= VELOCITY_KEEP;
            vy[i] *= VELOCITY_KEEP;
            x[i] += vx[i];
            y[i] += vy[i];
            sx += x[i];
            sy += y[i];
        }
        // The whole drawing stays centred on the middle.
        if (n) {
            sx /= n;
            sy /= n;
            for (let i = 0; i < n; ++i) {
                x[i] -= sx;
                y[i] -= sy;
            }
        }
        return true;
    };

    GraphLayout.prototype.applyLinks = function (alpha) {
        const links = this.links, x = this.x, y = this.y, vx = this.vx, vy = this.vy;
        const count = links.length / 2;
        for (let k = 0; k < count; ++k) {
            const s = links[2 * k];
            const t = links[2 * k + 1];
            let dx = x[t] + vx[t] - x[s] - vx[s];
            let dy = y[t] + vy[t] - y[s] - vy[s];
            if (dx === 0)
                dx = this.jiggle();
            if (dy === 0)
                dy = this.jiggle();
            let l = Math.sqrt(dx * dx + dy * dy);
            l = (l - this.distance) / l * alpha * this.linkStrength[k];
            dx *= l;
            dy *= l;
            const b = this.linkBias[k];
            vx[t] -= dx * b;
            vy[t] -= dy * b;
            vx[s] += dx * (1 - b);
            vy[s] += dy * (1 - b);
        }
    };

    GraphLayout.prototype.newCell = function () {
        if (this.cellCount >= this.cellX.length)
            this.growCells();
        const c = this.cellCount++;
        this.child[4 * c] = this.child[4 * c + 1] = this.child[4 * c + 2] = this.child[4 * c + 3] = -1;
        this.cellPoint[c] = -1;
        this.cellValue[c] = 0;
        return c;
    };

    GraphLayout.prototype.growCells = function () {
        const cells = this.cellX.length * 2;
        const grow = function (array, size) {
            const bigger = new array.constructor(size);
            bigger.set(array);
            return bigger;
        };
        this.child = grow(this.child, cells * 4);
        this.cellX = grow(this.cellX, cells);
        this.cellY = grow(this.cellY, cells);
        this.cellValue = grow(this.cellValue, cells);
        this.cellPoint = grow(this.cellPoint, cells);
        this.stack = grow(this.stack, cells);
        this.stackSize = grow(this.stackSize, cells);
    };

    // Builds the quadtree of the current positions; every cell gets its total strength and
    // its centre of strength.
    GraphLayout.prototype.buildTree = function () {
        const n = this.n, x = this.x, y = this.y;
        let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
        for (let i = 0; i < n; ++i) {
            x0 = Math.min(x0, x[i]);
            y0 = Math.min(y0, y[i]);
            x1 = Math.max(x1, x[i]);
            y1 = Math.max(y1, y[i]);
        }
        const size = Math.max(x1 - x0, y1 - y0, 1);
        this.rootX = x0;
        this.rootY = y0;
        this.rootSize = size;
        this.cellCount = 0;
        const root = this.newCell();
        for (let i = 0; i < n; ++i)
            this.insert(root, i, x0, y0, size, 0);
        this.accumulate();
        return root;
    };

    GraphLayout.prototype.insert = function (cell, i, cx, cy, size, depth) {
        const x = this.x, y = this.y;
        for (;;) {
            const first = this.cellPoint[cell];
            const inner = first < 0 && (this.child[4 * cell] >= 0 || this.child[4 * cell + 1] >= 0
                                        || this.child[4 * cell + 2] >= 0 || this.child[4 * cell + 3] >= 0);
            if (!inner) {
                if (first < 0) {
                    this.cellPoint[cell] = i;
                    this.pointNext[i] = -1;
                    return;
                }
                if ((x[first] === x[i] && y[first] === y[i]) || depth >= MAX_DEPTH) {
                    this.pointNext[i] = this.pointNext[first];
                    this.pointNext[first] = i;
                    return;
                }
                // Split: the leaf's points move one level down.
                this.cellPoint[cell] = -1;
                const half = size / 2;
                for (let p = first; p >= 0;) {
                    const following = this.pointNext[p];
                    const q = (x[p] >= cx + half ? 1 : 0) + (y[p] >= cy + half ? 2 : 0);
                    let c = this.child[4 * cell + q];
                    if (c < 0)
                        c = this.child[4 * cell + q] = this.newCell();
                    this.pointNext[p] = this.cellPoint[c];
                    this.cellPoint[c] = p;
                    p = following;
                }
            }
            const half = size / 2;
            const right = x[i] >= cx + half;
            const down = y[i] >= cy + half;
            const q = (right ? 1 : 0) + (down ? 2 : 0);
            let c = this.child[4 * cell + q];
            if (c < 0) {
                c = this.child[4 * cell + q] = this.newCell();
                this.cellPoint[c] = i;
                this.pointNext[i] = -1;
                return;
            }
            cell = c;
            if (right)
                cx += half;
            if (down)
                cy += half;
            size = half;
            ++depth;
        }
    };

    GraphLayout.prototype.accumulate = function () {
        // Children are made after their parents, so going backwards finishes children first.
        const x = this.x, y = this.y, charge = this.charge;
        for (let c = this.cellCount - 1; c >= 0; --c) {
            let value = 0, weight = 0, sx = 0, sy = 0;
            const first = this.cellPoint[c];
            if (first >= 0) {
                for (let p = first; p >= 0; p = this.pointNext[p]) {
                    value += charge;
                    weight += Math.abs(charge);
                    sx += Math.abs(charge) * x[p];
                    sy += Math.abs(charge) * y[p];
                }
            } else {
                for (let q = 0; q < 4; ++q) {
                    const k = this.child[4 * c + q];
                    if (k < 0)
                        continue;
                    const w = Math.abs(this.cellValue[k]);
                    value += this.cellValue[k];
                    weight += w;
                    sx += w * this.cellX[k];
                    sy += w * this.cellY[k];
                }
            }
                this.cellValue[c] = value;
            this.cellX[c] = weight ? sx / weight : 0;
            this.cellY[c] = weight ? sy / weight : 0;
        }
    };

    GraphLayout.prototype.applyCharge = function (alpha) {
        if (!this.n)
            return;
        const root = this.buildTree();
        const n = this.n, x = this.x, y = this.y, vx = this.vx, vy = this.vy;
        const stack = this.stack, stackSize = this.stackSize, child = this.child;
        for (let i = 0; i < n; ++i) {
            const xi = x[i], yi = y[i];
            let top = 0;
            stack[top] = root;
            stackSize[top] = this.rootSize;
            ++top;
            while (top > 0) {
                --top;
                const c = stack[top];
                const w = stackSize[top];
                const value = this.cellValue[c];
                if (!value)
                    continue;
                let dx = this.cellX[c] - xi;
                let dy = this.cellY[c] - yi;
                let l = dx * dx + dy * dy;
                const first = this.cellPoint[c];
                if (w * w / THETA2 < l) {
                    // Far enough: the cell acts as one body.
                    if (l < 1)
                        l = Math.sqrt(l);
                    vx[i] += dx * value * alpha / l;
                    vy[i] += dy * value * alpha / l;
                    continue;
                }
                if (first < 0) {
                    for (let q = 0; q < 4; ++q) {
                        const k = child[4 * c + q];
                        if (k >= 0) {
                            stack[top] = k;
                            stackSize[top] = w / 2;
                            ++top;
                        }
                    }
                    continue;
                }
                // A leaf nearby: its points one by one.
                for (let p = first; p >= 0; p = this.pointNext[p]) {
                    if (p === i)
                        continue;
                    dx = x[p] - xi;
                    dy = y[p] - yi;
                    if (dx === 0)
                        dx = this.jiggle();
                    if (dy === 0)
                        dy = this.jiggle();
                    l = dx * dx + dy * dy;
                    if (l < 1)
                        l = Math.sqrt(l);
                    const k = this.charge * alpha / l;
                    vx[i] += dx * k;
                    vy[i] += dy * k;
                }
            }
        }
    };

    GraphLayout.prototype.applyCollision = function () {
        const n = this.n;
        if (n < 2)
            return;
        const x = this.x, y = this.y, vx = this.vx, vy = this.vy, r = this.radii;
        const head = this.head, next = this.next, gx = this.gridX, gy = this.gridY;
        const size = 2 * this.maxRadius + COLLIDE_PADDING;
        const mask = head.length - 1;
        head.fill(-1);
        for (let i = 0; i < n; ++i) {
            const cx = Math.floor((x[i] + vx[i]) / size);
            const cy = Math.floor((y[i] + vy[i]) / size);
            gx[i] = cx;
            gy[i] = cy;
            const h = (Math.imul(cx, 73856093) ^ Math.imul(cy, 19349663)) & mask;
            next[i] = head[h];
            head[h] = i;
        }
        for (let i = 0; i < n; ++i) {
            const ax = x[i] + vx[i];
            const ay = y[i] + vy[i];
            const ri = r[i];
            for (let dy = -1; dy <= 1; ++dy) {
                for (let dx = -1; dx <= 1; ++dx) {
                    const cx = gx[i] + dx;
                    const cy = gy[i] + dy;
                    const h = (Math.imul(cx, 73856093) ^ Math.imul(cy, 19349663)) & mask;
                    for (let j = head[h]; j >= 0; j = next[j]) {
                        // Each pair once; other cells sharing the bucket are skipped.
                        if (j <= i || gx[j] !== cx || gy[j] !== cy)
                            continue;
                        let ex = ax - (x[j] + vx[j]);
                        let ey = ay - (y[j] + vy[j]);
                        const reach = ri + r[j] + COLLIDE_PADDING;
                        let d2 = ex * ex + ey * ey;
                        if (d2 >= reach * reach)
                            continue;
                        if (d2 === 0) {
                            ex = this.jiggle() + 1e-3;
                            ey = this.jiggle();
                            d2 = ex * ex + ey * ey;
                        }
                        const d = Math.sqrt(d2);
                        const push = (reach - d) / d * COLLIDE_STRENGTH;
                        const rb = r[j] * r[j];
                        const share = rb / (ri * ri + rb);
                        vx[i] += ex * push * share;
                        vy[i] += ey * push * share;
                        vx[j] -= ex * push * (1 - share);
                        vy[j] -= ey * push * (1 - share);
                    }
                }
            }
        }
    };

    // Moves overlapping circles apart by their whole overlap (and the padding), the smaller one
    // the more, pass after pass until none overlaps.
    GraphLayout.prototype.separate = function () {
        const n = this.n;
        if (n < 2)
            return;
        const x = this.x, y = this.y, r = this.radii;
        const head = this.head, next = this.next, gx = this.gridX, gy = this.gridY;
        const size = 2 * this.maxRadius + COLLIDE_PADDING;
        const mask = head.length - 1;
        for (let pass = 0; pass < SEPARATE_PASSES; ++pass) {
            head.fill(-1);
            for (let i = 0; i < n; ++i) {
                const cx = Math.floor(x[i] / size);
                const cy = Math.floor(y[i] / size);
                gx[i] = cx;
                gy[i] = cy;
                const h = (Math.imul(cx, 73856093) ^ Math.imul(cy, 19349663)) & mask;
                next[i] = head[h];
                head[h] = i;
            }
            let overlapping = false;
            for (let i = 0; i < n; ++i) {
                const ri = r[i];
                for (let dy = -1; dy <= 1; ++dy) {
                    for (let dx = -1; dx <= 1; ++dx) {
                        const cx = gx[i] + dx;
                        const cy = gy[i] + dy;
                        const h = (Math.imul(cx, 73856093) ^ Math.imul(cy, 19349663)) & mask;
                        for (let j = head[h]; j >= 0; j = next[j]) {
                            if (j <= i || gx[j] !== cx || gy[j] !== cy)
                                continue;
                            let ex = x[i] - x[j];
                            let ey = y[i] - y[j];
                            const touch = ri + r[j];
                            let d2 = ex * ex + ey * ey;
                            if (d2 >= touch * touch)
                                continue;
                            overlapping = true;
                            if (d2 === 0) {
                                ex = this.jiggle() + 1e-3;
                                ey = this.jiggle();
                                d2 = ex * ex + ey * ey;
                            }
                            const d = Math.sqrt(d2);
                            const push = (touch + COLLIDE_PADDING - d) / d;
                            const rb = r[j] * r[j];
                            const share = rb / (ri * ri + rb);
                            x[i] += ex * push * share;
                            y[i] += ey * push * share;
                            x[j] -= ex * push * (1 - share);
                            y[j] -= ey * push * (1 - share);
                        }
                    }
                }
            }
            if (!overlapping)
                return;
        }
    };

    // How many pairs of circles overlap (for tests and benchmarks).
    GraphLayout.overlaps = function (xs, ys, radii) {
        let count = 0;
        for (let i = 0; i < radii.length; ++i)
            for (let j = i + 1; j < radii.length; ++j) {
                const dx = xs[i] - xs[j];
                const dy = ys[i] - ys[j];
                const touch = radii[i] + radii[j];
                if (dx * dx + dy * dy < touch * touch * (1 - 1e-9))
                    ++count;
            }
        return count;
    };

    GraphLayout.prototype.applyGravity = function (alpha) {
        const k = GRAVITY * alpha;
        const x = this.x, y = this.y, vx = this.vx, vy = this.vy;
        for (let i = 0; i < this.n; ++i) {
            vx[i] -= x[i] * k;
            vy[i] -= y[i] * k;
        }
    };

    // The positions as one array of (x, y) pairs.
    GraphLayout.prototype.positions = function () {
        const out = new Float64Array(2 * this.n);
        for (let i = 0; i < this.n; ++i) {
            out[2 * i] = this.x[i];
            out[2 * i + 1] = this.y[i];
        }
        return out;
    };

    scope.GraphLayout = GraphLayout;

    // In a worker: one layout at a time; each "tick" message is answered with the positions
    // after one step (or a few, while a step is quick), tagged with the layout's generation.
    if (typeof document === 'undefined' && typeof scope.postMessage === 'function') {
        let layout = null;
        let generation = 0;
        scope.onmessage = function (event) {
            const message = event.data || {};
            if (message.type === 'start') {
                generation = message.generation;
                layout = new GraphLayout(new Float64Array(message.radii), new Int32Array(message.links),
                                         message.charge, message.distance);
            } else if (message.type === 'finish' && layout && message.generation === generation) {
                layout.finish();
                const positions = layout.positions();
                scope.postMessage({ generation: generation, positions: positions.buffer, settled: true },
                                  [positions.buffer]);
            } else if (message.type === 'tick' && layout && message.generation === generation) {
                const started = Date.now();
                do
                    layout.tick();
                while (!layout.isSettled() && Date.now() - started < 4);
                const positions = layout.positions();
                scope.postMessage({ generation: generation, positions: positions.buffer, settled: layout.isSettled() },
                                  [positions.buffer]);
            }
        };
    }
})(typeof self !== 'undefined' ? self : this);
