"""Stand-in backend benchmark.

1. The worst input of each parser of user text at 1 KB, 10 KB and 100 KB: the time, and the growth
   factor for each tenfold input (target: at most 15, that is linear). The baseline is str.split of
   the same text, measured in the same run.
2. status answered by a real backend process while each heavy request runs with a 100 KB input,
   and a 90,000-line lyrics file (target: under a second).
3. Peak memory of analyze_audio against the size of a long WAV file (target: bounded, not
   proportional to the file).

Run with the backend's environment:  backend/.venv/bin/python bench/standin/bench_standin.py [--quick]
"""

import json
import os
import pathlib
import subprocess
import sys
import tempfile
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
SRC = ROOT / "backend" / "src"
sys.path.insert(0, str(SRC))
os.environ["LYRANTIS_TEST_FAST"] = "1"

from lyrantis import feeds, music, songwriter  # noqa: E402
from lyrantis.context import Context  # noqa: E402
from lyrantis.methods import generation, songs  # noqa: E402

SIZES = (1000, 10000, 100000)


def best_time(run, value, repeat=3):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        run(value)
        best = min(best, time.perf_counter() - start)
    return best


def lines(size, template):
    """Distinct lines of the template (numbered) up to about size characters."""
    out, total, number = [], 0, 0
    while total < size:
        line = template % number
        out.append(line)
        total += len(line)
        number += 1
    return "".join(out)


def parser_cases(data_dir):
    ctx = Context(data_dir, lambda method, params: None)
    counter = [0]

    def import_file(suffix):
        def run(text):
            counter[0] += 1
            path = data_dir / ("f%d.%s" % (counter[0], suffix))
            path.write_text(text, encoding="utf-8")
            songs.import_song_file({"path": str(path)}, ctx)
        return run

    def chat(text):
        generation.chat_lyrantis({"message": text}, ctx)

    def feed(text):
        feeds.read_feed(text.encode("utf-8"), "http://example.com/feed")

    def update_lyrics(text):
        song = songs.create_song({"title": "Bench", "lyrics": text}, ctx)
        songs.update_song({"id": song["id"], "fields": {"lyrics": text}}, ctx)

    def page(text):
        try:
            feeds.read_page(text.encode("utf-8"), "utf-8", "http://example.com/page")
        except feeds.FetchError:
            pass

    def undeclared_page(text):
        try:
            feeds.read_page(text.encode("cp1252"), None, "http://example.com/page")
        except feeds.FetchError:
            pass

    return [
        ("chat: a verb repeated, no song word", lambda n: "write " * (n // 6), chat),
        ("chat: refine requests never closed", lambda n: "refine the song \u201c" * (n // 17), chat),
        ("chat: label lines never closed", lambda n: "\n[" * (n // 2), chat),
        ("lyrics file: spaces in a metadata value", lambda n: "T\nGenre: a" + " " * n + "b\n\nla", import_file("txt")),
        ("lyrics file: spaces, no separator", lambda n: "T\nGenre: a" + " " * n + "Mood: b", import_file("txt")),
        ("lyrics file: distinct lines", lambda n: "Title\n\n" + lines(n, "The harbour lights burn low %d\n"),
         import_file("txt")),
        ("lyrics file: distinct lines of notes", lambda n: "Title\n\nla\nNotes:\n" + lines(n, "Take %d, slower\n"),
         import_file("txt")),
        ("lyrics file: tag lines", lambda n: "Title\n\n" + lines(n, "Tags: t%d\n"), import_file("txt")),
        ("lyrics file: a section per line", lambda n: "Title\n\n" + lines(n, "[VERSE]\nla %d\n"), import_file("txt")),
        ("lyrics file: blank lines around a verse", lambda n: "Title\n\n" + "\n" * (n // 2) + "la\n" + "\n" * (n // 2),
         import_file("txt")),
        ("lyrics update: blank lines in a section", lambda n: "[VERSE]" + "\n" * n + "la", update_lyrics),
        ("chat: blank lines", lambda n: "write a song about the sea" + "\n" * n + "please", chat),
        ("lyrics file: stanzas", lambda n: "Title\n\n" + lines(n, "la %d\n\n"), import_file("txt")),
        ("markdown: distinct headings", lambda n: "# T\n\n" + lines(n, "## Verse %d\n*Chords: C G*\nla  \n"),
         import_file("md")),
        ("song JSON: many sections", lambda n: '{"title": "T", "structure": [' + lines(
            n - 40, '{"section": "verse", "lyrics": "la %d"},')[:-1] + "]}", import_file("json")),
        ("lyrics update: one label repeated", lambda n: lines(n, "[VERSE]\nla %d\n"), update_lyrics),
        ("chat: distinct lines", lambda n: "write a song about the sea\n" + lines(n, "The tide came in %d\n"), chat),
        ("markdown: spaces in a heading", lambda n: "# T\n\n## a" + " " * n + "b\nla", import_file("md")),
        ("markdown: spaces in a chord line", lambda n: "# T\n\n## V\n*Chords:" + " " * n + "x\nla",
         import_file("md")),
        ("explore prompt: spaces in the key line", lambda n: "Key: C" + " " * n + "x",
         songwriter.parse_prompt_settings),
        ("explore prompt: title words", lambda n: "called " * (n // 7), songwriter.explicit_title),
        ("song key: spaces inside", lambda n: "C" + " " * n + "x", music.parse_key),
        ("section label: digits and underscores", lambda n: "1_" * (n // 2) + "x", music.section_kind),
        ("refine: repeated words", lambda n: "go " * (n // 3) + "stop", songwriter.refine_line),
        ("feed: items without titles", lambda n: "<rss><channel><title>t</title>" + "<item><description>"
         "a &lt;b&gt; c</description></item>" * (n // 60) + "</channel></rss>", feed),
        ("page: a div per short paragraph", lambda n: "<html><body><div>" + lines(
            n, "<div class='p'><p>Line %d.</p></div>") + "</div></body></html>", page),
        ("page: a block per step between ads", lambda n: "<html><body><div class='main'>" + lines(
            n, "<div class='step'><div class='content'><p>Step %d.</p></div></div><div class='ad'>Ad</div>")
         + "</div></body></html>", page),
        ("page: undeclared windows-1252", lambda n: "<html><body>" + lines(
            n, "<p>Caf\u00e9 cr\u00e8me %d, d\u00e9j\u00e0 vu.</p>") + "</body></html>", undeclared_page),
        ("page: unclosed tags", lambda n: "<html><body><div>" + "<p>word <br>" * (n // 12) + "</body></html>", page),
    ]


def bench_parsers(sizes):
    print("1. Parsers of user text, worst input (best of 3)")
    print("%-42s %10s %10s %10s %8s %8s" % ("parser", *("%d KB" % (n // 1000) for n in sizes), "growth", "vs split"))
    worst = 0.0
    with tempfile.TemporaryDirectory(prefix="bench-standin-") as folder:
        for name, build, run in parser_cases(pathlib.Path(folder)):
            times, ratio = [], 0.0
            for n in sizes:
                text = build(n)
                times.append(best_time(run, text))
                ratio = times[-1] / max(best_time(str.split, text), 1e-9)
            growth = max(times[i + 1] / max(times[i], 1e-6) for i in range(len(times) - 1))
            worst = max(worst, growth)
            print("%-42s %s %8.1fx %8.0fx" % (name[:42], " ".join("%8.2fms" % (t * 1000) for t in times),
                                              growth, ratio))
    print("worst growth per tenfold input: %.1fx (target: at most 15x)" % worst)
    return worst


def bench_status(size):
    print("\n2. status answered while a heavy request runs (%d KB input)" % (size // 1000))
    folder = tempfile.TemporaryDirectory(prefix="bench-standin-")
    data_dir = pathlib.Path(folder.name)
    lyrics = data_dir / "heavy.txt"
    lyrics.write_text("T\nGenre: a" + " " * size + "b\n\n[VERSE]\nla\n")
    long_text = data_dir / "long.txt"
    long_text.write_text("Long\n\n" + "".join("Line %05d of a lyric sheet\n" % i
                                                  for i in range(90000)))
    env = dict(os.environ, PYTHONPATH=str(SRC), DATA_DIR=str(data_dir), LYRANTIS_TEST_FAST="1")
    child = subprocess.Popen([sys.executable, "-m", "lyrantis.rpc_server"], env=env, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    answers, cond = {}, threading.Condition()

    def reader():
        for line in child.stdout:
            document = json.loads(line)
            if "id" in document:
                with cond:
                    answers[document["id"]] = time.monotonic()
                    cond.notify_all()

    threading.Thread(target=reader, daemon=True).start()
    counter = [0]

    def send(method, params):
        counter[0] += 1
        request_id = "r%d" % counter[0]
        child.stdin.write(json.dumps({"jsonrpc": "2.0", "id": request_id, "method": method,
                                      "params": params}).encode() + b"\n")
        child.stdin.flush()
        return request_id, time.monotonic()

    def wait(request_id):
        with cond:
            cond.wait_for(lambda: request_id in answers, 120)
        return answers.get(request_id)

    heavy = [
        ("chat_lyrantis: a verb repeated", "chat_lyrantis", {"message": "write " * (size // 6)}),
        ("chat_lyrantis: label lines never closed", "chat_lyrantis", {"message": "\n[" * (size // 2)}),
        ("import_song_file: spaces in a metadata value", "import_song_file", {"path": str(lyrics)}),
        ("import_song_file: 90,000 lines (%.1f MB)" % (long_text.stat().st_size / 1e6), "import_song_file",
         {"path": str(long_text)}),
    ]
    wait(send("status", {})[0])
    slowest = 0.0
    for name, method, params in heavy:
        heavy_id, started = send(method, params)
        time.sleep(0.02)
        status_id, asked = send("status", {})
        status_seconds = wait(status_id) - asked
        heavy_seconds = wait(heavy_id) - started
        slowest = max(slowest, status_seconds)
        print("%-46s request %7.3f s, status %6.3f s" % (name, heavy_seconds, status_seconds))
    child.stdin.close()
    child.wait(10)
    folder.cleanup()
    print("slowest status: %.3f s (target: under 1 s)" % slowest)
    return slowest


MEMORY_PROBE = r"""
import os, resource, sys
sys.path.insert(0, sys.argv[1])
os.environ["LYRANTIS_TEST_FAST"] = "1"
from lyrantis.context import Context
from lyrantis.methods import files
import pathlib
ctx = Context(pathlib.Path(sys.argv[3]), lambda method, params: None)
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
result = files.analyze_audio({"path": sys.argv[2]}, ctx)
after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(before, after, result["analysis"]["duration"])
"""


def write_long_wav(path, seconds, rate=44100, channels=2):
    """A 16-bit stereo WAV of a repeated second of a swelling tone, written in blocks."""
    import math
    import struct
    second = bytearray()
    for i in range(rate):
        value = int(12000 * math.sin(2 * math.pi * 220 * i / rate) * (0.3 + 0.7 * i / rate))
        second += struct.pack("<h", value) * channels
    size = len(second) * seconds
    with open(path, "wb") as out:
        out.write(struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + size, b"WAVE", b"fmt ", 16, 1, channels, rate,
                              rate * channels * 2, channels * 2, 16, b"data", size))
        for _ in range(seconds):
            out.write(second)
    return size


def bench_audio_memory(minutes_list):
    print("\n3. analyze_audio peak memory against file size (16-bit stereo 44.1 kHz)")
    print("%10s %12s %14s %14s %8s" % ("minutes", "file MB", "peak RSS MB", "added MB", "added/file"))
    with tempfile.TemporaryDirectory(prefix="bench-standin-") as folder:
        folder = pathlib.Path(folder)
        rows = []
        for minutes in minutes_list:
            path = folder / ("long-%d.wav" % minutes)
            size = write_long_wav(path, minutes * 60)
            out = subprocess.run([sys.executable, "-c", MEMORY_PROBE, str(SRC), str(path), str(folder)],
                                 capture_output=True, text=True, check=True).stdout.split()
            before, after = int(out[0]) / 1024, int(out[1]) / 1024
            rows.append((minutes, size / 1e6, after, after - before))
            print("%10d %12.1f %14.1f %14.1f %8.2f" % (minutes, size / 1e6, after, after - before,
                                                        (after - before) / (size / 1e6)))
            path.unlink()
    growth = rows[-1][3] - rows[0][3]
    print("added memory from the smallest to the largest file: %+.1f MB for %+.0f MB more file "
          "(target: bounded)" % (growth, rows[-1][1] - rows[0][1]))


def main():
    quick = "--quick" in sys.argv
    bench_parsers(SIZES)
    bench_status(SIZES[-1])
    bench_audio_memory((1, 5) if quick else (1, 10, 40))


if __name__ == "__main__":
    main()
