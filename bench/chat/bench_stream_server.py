"""Benchmark backend. "chat_lyrantis" streams its reply with "stream_text" notifications at
BENCH_RATE pieces a second for BENCH_SECONDS seconds, paced by the clock, then answers with the
whole text. "status" answers as a backend without data; every other method gets an error.

Installed as src/lyrantis/rpc_server.py of a temporary project and run as lyrantis.rpc_server.
"""

import json
import os
import sys
import time

RATE = int(os.environ.get("BENCH_RATE", "500"))
SECONDS = float(os.environ.get("BENCH_SECONDS", "10"))
WORDS = ["rain", "over", "the", "harbour", "lights", "and", "a", "slow", "train", "home"]


def main():
    out = sys.stdout.buffer
    for raw in sys.stdin.buffer:
        request = json.loads(raw)
        head = b'{"jsonrpc":"2.0","id":' + json.dumps(request["id"]).encode() + b','
        method = request["method"]
        if method == "status":
            out.write(head + b'"result":{"chunk_count":0,"graph_node_count":0,"graph_edge_count":0,'
                      b'"has_data":false,"has_graph":false,"provider":"bench"}}\n')
        elif method == "chat_lyrantis":
            count = int(RATE * SECONDS)
            start = time.monotonic()
            pieces = []
            for i in range(count):
                piece = WORDS[i % len(WORDS)] + ("\n" if i % 40 == 39 else " ")
                pieces.append(piece)
                note = {"jsonrpc": "2.0", "method": "stream_text", "params": {"text": piece}}
                out.write(json.dumps(note).encode() + b"\n")
                out.flush()
                delay = start + (i + 1) / RATE - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
            out.write(head + b'"result":' + json.dumps({"text": "".join(pieces)}).encode() + b"}\n")
        else:
            out.write(head + b'"error":{"code":-32601,"message":"not in the benchmark"}}\n')
        out.flush()


if __name__ == "__main__":
    main()
