"""readability's article extraction (arc90's scoring, Debian's python3-readability), made to keep
the whole of articles written in short paragraphs: a paragraph shorter than the minimum still
counts for its share of it, CJK text counts by its characters' weight and its own commas, the
article's neighbours of the same shape (a div or section per paragraph) and short sentences next
to it are kept, and the clean-up after the choice no longer drops a block for being short."""

import re

from lxml.html import document_fromstring, fragment_fromstring
from readability import Document
from readability.readability import clean

_CJK = re.compile("[\u1100-\u11ff\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff01-\uff60]")
_COMMAS = re.compile("[,\uff0c\u3001]")
_SENTENCE = re.compile("[.!?\u2026\u3002\uff01\uff1f](?:[\\s\"'\u201d\u2019\u300d\u300f)\uff09]|$)")
# Containers readability neither scores nor turns into paragraphs; read as divs they are both.
PLAIN_CONTAINERS = ("section", "article", "main")


def weighted_length(text):
    """Length of a text where a CJK character counts twice (it carries about a word)."""
    return len(text) + len(_CJK.findall(text))


class ArticleDocument(Document):
    def score_paragraphs(self):
        minimum = self.min_text_length
        candidates, ordered = {}, []
        for elem in self.tags(self._html(), "p", "pre", "td"):
            parent = elem.getparent()
            if parent is None:
                continue
            grand_parent = parent.getparent()
            text = clean(elem.text_content() or "")
            length = weighted_length(text)
            if not length:
                continue
            for node in (parent, grand_parent):
                if node is not None and node not in candidates:
                    candidates[node] = self.score_node(node)
                    ordered.append(node)
            if length >= minimum:
                score = 1 + len(_COMMAS.split(text)) + min(length / 100.0, 3)
            else:
                score = length / float(minimum)  # a short paragraph counts for its share
            candidates[parent]["content_score"] += score
            if grand_parent is not None:
                candidates[grand_parent]["content_score"] += score / 2.0
        for elem in ordered:
            candidates[elem]["content_score"] *= 1 - self.get_link_density(elem)
        return candidates

    def _same_shape(self, sibling, best):
        """A neighbour built like the chosen block, tag and class (the next paragraph of an article
        written as a div per paragraph), with text that is not mostly links."""
        shape = (best.get("class") or "").strip()
        return (shape and sibling.tag == best.tag and (sibling.get("class") or "").strip() == shape
                and self.class_weight(sibling) >= 0 and clean(sibling.text_content() or "")
                and self.get_link_density(sibling) < 0.33)

    def _short_sentence(self, sibling):
        text = clean(sibling.text_content() or "")
        return (sibling.tag == "p" and text and self.get_link_density(sibling) == 0
                and (weighted_length(text) > 80 or _SENTENCE.search(text)))

    def get_article(self, candidates, best_candidate, html_partial=False):
        threshold = max(10, best_candidate["content_score"] * 0.2)
        best = best_candidate["elem"]
        parent = best.getparent()
        output = fragment_fromstring("<div/>") if html_partial else document_fromstring("<div/>")
        target = output if html_partial else output.getchildren()[0].getchildren()[0]
        for sibling in (parent.getchildren() if parent is not None else [best]):
            if (sibling is best
                    or (sibling in candidates and candidates[sibling]["content_score"] >= threshold)
                    or self._same_shape(sibling, best)
                    or self._short_sentence(sibling)):
                target.append(sibling)
        return output

    def sanitize(self, node, candidates):
        # Blocks of the chosen article are not dropped for being short; empty ones still are.
        minimum = self.min_text_length
        self.min_text_length = 1
        try:
            return super().sanitize(node, candidates)
        finally:
            self.min_text_length = minimum
