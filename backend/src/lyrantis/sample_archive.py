"""The shipped message archive: invented contacts and conversations expanded from
sample_data/message_seed.json in a fixed, repeatable way (its own small generator,
so the result never depends on the interpreter's random module)."""

import datetime
import json
import pathlib
import threading

SEED_FILE = pathlib.Path(__file__).resolve().parent / "sample_data" / "message_seed.json"

_cache = None
_cache_lock = threading.Lock()


class _Sequence:
    """A 32-bit linear congruential generator: the same numbers on every machine."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (1664525 * self.state + 1013904223) & 0xFFFFFFFF
        return self.state >> 8

    def below(self, n):
        return self.next() % n

    def between(self, low, high):
        return low + self.below(high - low + 1)


def _weighted(seq, weights):
    names = sorted(weights)
    total = sum(weights[name] for name in names)
    roll = seq.below(total)
    for name in names:
        roll -= weights[name]
        if roll < 0:
            return name
    return names[-1]


def _expand(seed):
    start = datetime.date.fromisoformat(seed["start_date"])
    end = datetime.date.fromisoformat(seed["end_date"])
    span_days = (end - start).days
    topics = seed["topics"]
    raw = []
    for contact_index, contact in enumerate(seed["contacts"]):
        seq = _Sequence(7919 * (contact_index + 1))
        count = contact["conversations"]
        for number in range(count):
            day = min(span_days, number * span_days // count + seq.below(4))
            moment = datetime.datetime.combine(start + datetime.timedelta(days=day),
                                               datetime.time(seq.between(8, 21), seq.below(60)))
            topic = _weighted(seq, contact["topics"])
            lines = [contact["openers"][seq.below(len(contact["openers"]))]]
            pool = topics[topic]
            first = seq.below(len(pool))
            exchanges = 2 + seq.below(2)
            for step in range(exchanges):
                lines.extend(pool[(first + step * 2) % len(pool)])
            lines.append(contact["closers"][seq.below(len(contact["closers"]))])
            for order, (speaker, text) in enumerate(lines):
                moment += datetime.timedelta(minutes=seq.between(1, 9), seconds=seq.below(60))
                raw.append((moment, contact["handle"], order, speaker == "m", text))
    raw.sort(key=lambda item: (item[0], item[1], item[2]))
    messages = []
    for number, (moment, handle, _order, from_me, text) in enumerate(raw, start=1):
        messages.append({
            "id": f"msg-{number:05d}",
            "contact": handle,
            "from_me": from_me,
            "text": text,
            "date": moment.strftime("%Y-%m-%dT%H:%M:%S"),
        })
    return messages


def messages():
    """Every message of the archive, oldest first (a shared list: do not change it)."""
    global _cache
    with _cache_lock:
        if _cache is None:
            with SEED_FILE.open(encoding="utf-8") as handle:
                _cache = _expand(json.load(handle))
        return _cache
