"""The corpus of real pages in fixtures/pages (see its README): each page is served on 127.0.0.1
with the content type pages.json gives and added through add_url_article; what is stored is
checked against the page's title, passages its text must hold and passages it must not. Pages are in
one of two sets: "tuning", the pages the reader was adjusted on, and "held-out", pages kept aside to
measure it on pages it was not adjusted on.

    cd backend && .venv/bin/python -m tests.page_corpus     # prints the share read right in each set"""

import json
import pathlib
import shutil
import sys
import tempfile

from lyrantis.errors import RpcError
from lyrantis.methods import sources

from tests.archive_harness import RecordingContext
from tests.test_readers import DocumentServer

PAGES = pathlib.Path(__file__).resolve().parent / "fixtures" / "pages"


def cases():
    return json.loads((PAGES / "pages.json").read_text(encoding="utf-8"))


def problems_of(ctx, server, number, case):
    """What is wrong with the article stored from one page of the corpus (empty when it is read right)."""
    body = (PAGES / case["file"]).read_bytes()
    if case.get("bom"):
        body = b"\xef\xbb\xbf" + body
    path = "/page%d/%s" % (number, case["file"])
    server.documents[path] = (case["content_type"], body)
    try:
        added = sources.add_url_article({"url": server.url(path), "category": "news"}, ctx)
    except RpcError as error:
        return ["not read: %s" % error.detail]
    stored = json.loads((ctx.data_dir / "articles" / "articles.json").read_text(encoding="utf-8"))["articles"]
    article = next(a for a in stored if a["id"] == added["id"])
    found = []
    if article["title"] != case["title"]:
        found.append("title %r" % article["title"])
    text = article["text"]
    if "\ufffd" in text or "\ufffd" in article["title"]:
        found.append("replacement characters")
    found += ["missing %r" % passage for passage in case["text_has"] if passage not in text]
    found += ["kept %r" % passage for passage in case["text_lacks"] if passage in text]
    return found


def read_corpus():
    """{case name: problems} for every page of the corpus."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="lyrantis-pages-"))
    server = DocumentServer({})
    try:
        ctx = RecordingContext(folder)
        return {name: problems_of(ctx, server, number, case) for number, (name, case) in enumerate(cases().items())}
    finally:
        server.close()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    results = read_corpus()
    sets = {name: case["set"] for name, case in cases().items()}
    for name, found in results.items():
        print("%-4s %-8s %s%s" % ("ok" if not found else "FAIL", sets[name], name,
                                 "".join("\n                " + p for p in found)))
    for part in ("tuning", "held-out"):
        names = [name for name in results if sets[name] == part]
        right = sum(1 for name in names if not results[name])
        print("%s: %d of %d pages read right (%.0f %%)" % (part, right, len(names), 100.0 * right / max(1, len(names))))
    return 0 if all(not found for found in results.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
