"""Answers at once: "ping" with a small result, "songs" with 10,000 song summaries (about 5 MB).

Run as ``python3 -m bench_child`` with this folder on PYTHONPATH.
"""

import json
import sys


def song_summaries(count):
    songs = []
    for index in range(count):
        songs.append({
            "id": "song-%06d-4f1c-9a7e-2b3d5c6e7f80" % index,
            "title": "Late Train Home, Take %d" % index,
            "genre": "indie folk",
            "mood": "wistful",
            "person": "Alex Morgan",
            "favorited": index % 7 == 0,
            "tags": ["night", "travel", "memory", "draft-%d" % (index % 13)],
            "provider": "openrouter",
            "created_at": "2024-05-%02dT21:%02d:%02d.123456" % (index % 28 + 1, index % 60, (index * 7) % 60),
            "content_type": "messages" if index % 3 else "articles",
            "source": {
                "source_name": "Weekend Reads %d" % (index % 40),
                "article_title": "What the river remembers about the town it runs through",
                "category": "culture",
            },
            "audio_file": "/home/user/.local/share/LyrantisAgent/audio/song-%06d.wav" % index,
        })
    return songs


def main():
    # Built once, so that answering costs the child no more than writing the bytes.
    songs = json.dumps(song_summaries(10000), separators=(",", ":")).encode("utf-8")
    out = sys.stdout.buffer
    for raw in sys.stdin.buffer:
        request = json.loads(raw)
        head = ('{"jsonrpc":"2.0","id":' + json.dumps(request["id"]) + ',"result":').encode("utf-8")
        if request["method"] == "songs":
            out.write(head + b'{"songs":')
            out.write(songs)
            out.write(b"}}\n")
        else:
            out.write(head + b'{"ok":true}}\n')
        out.flush()


if __name__ == "__main__":
    main()
