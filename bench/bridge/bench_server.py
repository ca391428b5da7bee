"""Benchmark backend. "list_songs" is answered first SMALL_REPLIES times with one summary, then
alternately with the results held in the files BENCH_RESULT_A and BENCH_RESULT_B (10,000
summaries each, differing only in the last one). Every other method gets an error.

Installed as src/lyrantis/rpc_server.py of a temporary project and run as lyrantis.rpc_server.
"""

import json
import os
import sys

SMALL = b'[{"id":"one","title":"One","favorited":false}]'
SMALL_REPLIES = int(os.environ.get("BENCH_SMALL_REPLIES", "0"))


def main():
    results = []
    for name in ("BENCH_RESULT_A", "BENCH_RESULT_B"):
        with open(os.environ[name], "rb") as f:
            results.append(f.read())
    out = sys.stdout.buffer
    count = 0
    for raw in sys.stdin.buffer:
        request = json.loads(raw)
        head = b'{"jsonrpc":"2.0","id":' + json.dumps(request["id"]).encode() + b','
        if request["method"] == "list_songs":
            result = SMALL if count < SMALL_REPLIES else results[(count - SMALL_REPLIES) % 2]
            count += 1
            # Written in parts: joining them first would copy the whole result on every call.
            out.write(head + b'"result":')
            out.write(result)
            out.write(b"}\n")
        else:
            out.write(head + b'"error":{"code":-32601,"message":"not here"}}\n')
        out.flush()


if __name__ == "__main__":
    main()
