"""readability's article extraction (arc90's scoring, Debian's python3-readability), made to keep
the whole of articles written in short paragraphs: a paragraph shorter than the minimum still
counts for its share of it, CJK text counts by its characters' weight and its own commas, the
article's neighbours of the same shape (a div or section per paragraph) and short sentences next
to it are kept, and the clean-up after the choice no longer drops a block for being short.

Articles spread over many blocks are kept whole: when the chosen block sits inside a block that is
repeated beside it (a how-to's steps, a story's parts between ads, a product page's feature
sections), the repeated blocks are kept with it, and a lead paragraph in a box of its own above the
article is kept too."""

import re

from lxml.html import document_fromstring, fragment_fromstring
from readability import Document
from readability.readability import clean

_CJK = re.compile("[\u1100-\u11ff\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff01-\uff60]")
_COMMAS = re.compile("[,\uff0c\u3001]")
_SENTENCE = re.compile("[.!?\u2026\u3002\uff01\uff1f](?:[\\s\"'\u201d\u2019\u300d\u300f)\uff09]|$)")
# Containers readability neither scores nor turns into paragraphs; read as divs they are both.
PLAIN_CONTAINERS = ("section", "article", "main")
# How far above the chosen block the article's repeated blocks are looked for.
SHAPE_LEVELS = 4
# The class weight readability's clean-up gives the article's parts: at 25 a block is dropped only
# when more than half its text is links (below, already at a fifth). The same share of links is
# allowed in a block built like the article's for it to count as one of its parts.
LINKED_PART_WEIGHT = 25
PART_LINKS = 0.5
_HEADINGS_AND_PICTURES = {"h1", "h2", "h3", "h4", "h5", "h6", "figure", "figcaption", "img", "picture", "hr", "br"}
_BOXES = ("div", "ul", "ol", "aside", "section", "table", "nav")
_NUMBER = re.compile(r"\d+")


def _classes(element):
    """An element's classes, numbers left out (step-1 and step-2 are the same class)."""
    return frozenset(_NUMBER.sub("", name) for name in (element.get("class") or "").split())


def _layout(element):
    """Tags and classes of an element's children, in order."""
    return tuple((child.tag, _classes(child)) for child in element if isinstance(child.tag, str))


def _built_alike(element, block):
    """Whether an element is built like a block: the same tag and either the same classes or, for a
    block that only wraps other blocks, the same children (a section holding a container, as the
    block does, whatever classes the sections carry)."""
    if not isinstance(element.tag, str) or element.tag != block.tag:
        return False
    classes = _classes(block)
    if classes and _classes(element) == classes:
        return True
    layout = _layout(block)
    return bool(layout) and all(tag == "div" for tag, _ in layout) and _layout(element) == layout


def _alike_inside(wrapper, block, depth=2):
    """The blocks built like the block inside an element with no text of its own (an inline span, a
    div around a group of sections), up to depth levels down."""
    if depth == 0 or not isinstance(wrapper.tag, str) or (wrapper.text or "").strip():
        return []
    found = []
    for child in wrapper:
        found += [child] if _built_alike(child, block) else _alike_inside(child, block, depth - 1)
    return found


def weighted_length(text):
    """Length of a text where a CJK character counts twice (it carries about a word)."""
    return len(text) + len(_CJK.findall(text))


class ArticleDocument(Document):
    _parts = frozenset()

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

    def _prose(self, element, links=0.33):
        """Whether an element holds text that reads as the article's (less than that share of it in
        links, not in a block whose class reads as chrome)."""
        return bool(clean(element.text_content() or "")) and self.class_weight(element) >= 0 \
            and self.get_link_density(element) < links

    def _peers(self, block):
        """The siblings of a block built like it (the article's other steps, sections or parts
        between ads), or wrapping blocks built like it, with text of their own. Being built like
        the article, they are its parts unless more than half their text is links."""
        peers = []
        for sibling in block.getparent().iterchildren():
            if sibling is block:
                continue
            alike = [sibling] if _built_alike(sibling, block) else _alike_inside(sibling, block)
            if any(self._prose(part, links=PART_LINKS) for part in alike):
                peers.append(sibling)
        return peers

    def _article_block(self, best):
        """The block whose children hold the article: the chosen block's parent, or, when the
        chosen block sits alone inside a repeated block (a step of a how-to, a part of a story
        split by ads, a feature of a product page), the parent of the repeated blocks, which
        are kept with it."""
        own = weighted_length(clean(best.text_content() or ""))
        block = best
        for _ in range(SHAPE_LEVELS):
            parent = block.getparent()
            if parent is None or parent.tag in ("body", "html"):
                break
            whole = weighted_length(clean(block.text_content() or ""))
            if whole and own < whole / 2:  # a wrapper of more than the article: stop here
                break
            peers = self._peers(block)
            if peers:
                return block, set(peers)
            block = parent
        return best, set()

    def _lead(self, top):
        """The lead paragraph above the article's first block, when the page put it in a block of
        its own (a standfirst or intro box): the nearest prose above, past headings, pictures
        and bylines, up to two levels up."""
        block = top
        for _ in range(2):
            for sibling in block.itersiblings(preceding=True):
                if not isinstance(sibling.tag, str):
                    continue
                text = clean(sibling.text_content() or "")
                if not text or sibling.tag in _HEADINGS_AND_PICTURES or weighted_length(text) <= 40:
                    continue
                if (weighted_length(text) >= 60 and _SENTENCE.search(text) and self._prose(sibling)
                        and len(sibling.xpath(".//p")) <= 2):
                    return sibling
                return None
            block = block.getparent()
            if block is None or block.tag in ("body", "html"):
                return None
        return None

    def class_weight(self, e):
        # The blocks kept as the article's own parts (and what they hold) are cleaned up leniently:
        # a link or two in a short step or feature paragraph does not make it a box of links. A
        # class that reads as chrome (related, sidebar, ...) still counts against a block.
        weight = super().class_weight(e)
        return max(weight, LINKED_PART_WEIGHT) if weight >= 0 and e in self._parts else weight

    def _drop_link_boxes(self, part):
        """Boxes inside one of the article's parts that are mostly links (related stories, sharing
        bars) are left out before the clean-up, which would take their links and keep their
        headings."""
        for box in list(part.iter(*_BOXES)):
            if box is not part and clean(box.text_content() or "") and self.get_link_density(box) > PART_LINKS:
                box.drop_tree()

    def get_article(self, candidates, best_candidate, html_partial=False):
        self._parts = set()
        threshold = max(10, best_candidate["content_score"] * 0.2)
        best, peers = self._article_block(best_candidate["elem"])
        parent = best.getparent()
        output = fragment_fromstring("<div/>") if html_partial else document_fromstring("<div/>")
        target = output if html_partial else output.getchildren()[0].getchildren()[0]
        kept = [sibling for sibling in (parent.getchildren() if parent is not None else [best])
                if (sibling is best or sibling in peers
                    or (sibling in candidates and candidates[sibling]["content_score"] >= threshold)
                    or self._same_shape(sibling, best)
                    or self._short_sentence(sibling))]
        lead = self._lead(kept[0]) if kept else None
        if lead is not None:
            kept.insert(0, lead)
        for part in list(peers) + ([lead] if lead is not None else []):
            self._drop_link_boxes(part)
            self._parts.update(part.iter())
        for sibling in kept:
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
