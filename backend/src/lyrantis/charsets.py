"""Decoding fetched documents: a byte order mark, else the HTTP charset, else a <meta> charset in
the head (HTML only), else a guess (valid UTF-8, else a detector, else windows-1252). Charset labels
are read as browsers read them: "iso-8859-1" and "ascii" mean windows-1252, "gb2312" means GBK,
"euc-kr" windows-949, "shift_jis" windows-31J; labels no browser knows are ignored.

Unlike a browser, which must render what it is told, a reader checks a declaration against the
bytes: pages are re-saved without their head being changed and served with a server's default
charset. Non-ASCII text that is valid UTF-8 is UTF-8 whatever is declared (other encodings almost
never form valid UTF-8 sequences), and a declared UTF-8 the bytes contradict is guessed like an
undeclared page."""

import codecs
import re

# Browser encoding names and their labels, with the Python codec that decodes each.
_ENCODINGS = {
    "utf-8": ("utf-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"),
    "ibm866": ("cp866", "866 cp866 csibm866 ibm866"),
    "iso-8859-2": ("iso8859_2", "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 "
                                "latin2"),
    "iso-8859-3": ("iso8859_3", "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 "
                                "latin3"),
    "iso-8859-4": ("iso8859_4", "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 "
                                "latin4"),
    "iso-8859-5": ("iso8859_5", "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
                                "iso_8859-5:1988"),
    "iso-8859-6": ("iso8859_6", "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 "
                                "iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"),
    "iso-8859-7": ("iso8859_7", "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 "
                                "iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"),
    "iso-8859-8": ("iso8859_8", "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 "
                                "iso88598 iso_8859-8 iso_8859-8:1988 visual csiso88598i iso-8859-8-i logical"),
    "iso-8859-10": ("iso8859_10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"),
    "iso-8859-13": ("iso8859_13", "iso-8859-13 iso8859-13 iso885913"),
    "iso-8859-14": ("iso8859_14", "iso-8859-14 iso8859-14 iso885914"),
    "iso-8859-15": ("iso8859_15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"),
    "iso-8859-16": ("iso8859_16", "iso-8859-16"),
    "koi8-r": ("koi8_r", "cskoi8r koi koi8 koi8-r koi8_r"),
    "koi8-u": ("koi8_u", "koi8-ru koi8-u"),
    "macintosh": ("mac_roman", "csmacintosh mac macintosh x-mac-roman"),
    "windows-874": ("cp874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"),
    "windows-1250": ("cp1250", "cp1250 windows-1250 x-cp1250"),
    "windows-1251": ("cp1251", "cp1251 windows-1251 x-cp1251"),
    "windows-1252": ("cp1252", "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 "
                               "iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"),
    "windows-1253": ("cp1253", "cp1253 windows-1253 x-cp1253"),
    "windows-1254": ("cp1254", "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
                               "iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"),
    "windows-1255": ("cp1255", "cp1255 windows-1255 x-cp1255"),
    "windows-1256": ("cp1256", "cp1256 windows-1256 x-cp1256"),
    "windows-1257": ("cp1257", "cp1257 windows-1257 x-cp1257"),
    "windows-1258": ("cp1258", "cp1258 windows-1258 x-cp1258"),
    "x-mac-cyrillic": ("mac_cyrillic", "x-mac-cyrillic x-mac-ukrainian"),
    # GBK is decoded as GB18030, its superset, as browsers do.
    "gbk": ("gb18030", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"),
    "gb18030": ("gb18030", "gb18030"),
    "big5": ("big5hkscs", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"),
    "euc-jp": ("euc_jp", "cseucpkdfmtjapanese euc-jp x-euc-jp"),
    "iso-2022-jp": ("iso2022_jp_ext", "csiso2022jp iso-2022-jp"),
    "shift_jis": ("cp932", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"),
    "euc-kr": ("cp949", "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 "
                        "ksc_5601 windows-949"),
    "utf-16be": ("utf-16-be", "unicodefffe utf-16be"),
    "utf-16le": ("utf-16-le", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"),
}
_LABELS = {label: name for name, (_, labels) in _ENCODINGS.items() for label in labels.split()}


def _python_names():
    """Python's codec names (as codecs.lookup gives them) -> browser encoding, for a detector's answer."""
    names = {}
    for name, (codec, labels) in _ENCODINGS.items():
        for spelling in [codec] + labels.split():
            try:
                names.setdefault(codecs.lookup(spelling).name, name)
            except LookupError:
                pass
    return names


_PYTHON_NAMES = _python_names()

_BOMS = ((b"\xef\xbb\xbf", "utf-8"), (b"\xfe\xff", "utf-16be"), (b"\xff\xfe", "utf-16le"))
PRESCAN_BYTES = 1024         # a <meta> charset is looked for here at least ...
HEAD_SCAN_BYTES = 64 * 1024  # ... and on through the head, as browsers change encoding for a late one
DETECT_BYTES = 64 * 1024     # text (markup removed) given to the detector


def _c1_as_latin1(error):
    """Bytes a Windows code page leaves undefined decode to the code point of the same number, as in browsers."""
    chunk = error.object[error.start:error.end]
    return "".join(chr(b) if 0x80 <= b <= 0x9f else "\ufffd" for b in chunk), error.end


codecs.register_error("lyrantis-c1", _c1_as_latin1)


def encoding_for(label):
    """The browser encoding a charset label names, or None for a label no browser knows."""
    if not isinstance(label, str):
        return None
    key = label.strip().strip("\"'").strip().lower()
    return _LABELS.get(key)


def _detected_encoding(codec):
    """The browser encoding of a Python codec name a detector gives, or None."""
    try:
        return _PYTHON_NAMES.get(codecs.lookup(codec).name) or encoding_for(codec)
    except (LookupError, TypeError):
        return None


def decode(body, encoding):
    """The bytes decoded in a browser encoding (see encoding_for); bytes that do not decode become U+FFFD."""
    codec = _ENCODINGS[encoding][0]
    handler = "lyrantis-c1" if codec.startswith("cp12") or codec == "cp874" else "replace"
    return body.decode(codec, errors=handler)


def bom_encoding(body):
    return next((name for mark, name in _BOMS if body.startswith(mark)), None)


def document_text(body, header_charset=None, html=True):
    """(text, encoding) of a fetched document: BOM, HTTP charset, <meta> charset (HTML), then a guess;
    a declaration is checked against the bytes (see checked_encoding)."""
    encoding = bom_encoding(body)
    if encoding:
        mark = next(mark for mark, name in _BOMS if name == encoding)
        return decode(body[len(mark):], encoding), encoding
    declared = encoding_for(header_charset) or (meta_charset(body) if html else None)
    encoding = checked_encoding(body, declared) if declared else guess(body)
    return decode(body, encoding), encoding


# Bytes that are no part of a valid UTF-8 sequence, once decoded with "surrogateescape".
_STRAY = re.compile("[\udc80-\udcff]")
_NON_ASCII = re.compile("[^\x00-\x7f\udc80-\udcff]")
# A declared UTF-8 stays when its valid multi-byte characters outnumber the stray bytes this many
# times (a UTF-8 page with a few damaged bytes), and is guessed again otherwise.
UTF8_MAJORITY = 8


def _utf8_counts(body):
    """(valid non-ASCII characters, stray bytes) of the bytes read as UTF-8; a character cut at the
    very end (a document cut short) is left out."""
    text = codecs.getincrementaldecoder("utf-8")(errors="surrogateescape").decode(body, final=False)
    return _NON_ASCII.subn("", text)[1], _STRAY.subn("", text)[1]


def checked_encoding(body, declared):
    """The encoding to read a document in whose declaration names `declared`: UTF-8 when its non-ASCII
    text is valid UTF-8 (whatever is declared, UTF-16 apart); a declared UTF-8 whose bytes are mostly
    not UTF-8 is guessed like an undeclared document; else the declaration."""
    if declared in ("utf-16be", "utf-16le"):
        return declared
    valid, stray = _utf8_counts(body)
    if declared == "utf-8":
        return declared if valid >= UTF8_MAJORITY * stray else guess(body)
    return "utf-8" if valid and not stray else declared


# --- <meta> charset: the browsers' prescan of the bytes -----------------------------------------

_SPACE = b" \t\n\f\r"
_HEAD_TAGS = {b"html", b"head", b"meta", b"title", b"link", b"script", b"style", b"base", b"noscript", b"template",
              b"object", b"param", b"bgsound", b"basefont"}
_CONTENT_CHARSET = re.compile(rb"charset\s*=\s*(?:\"([^\"]*)\"?|'([^']*)'?|([^\s;\"']+))", re.IGNORECASE)


def _attribute(data, i):
    """(name, value, next position) of the attribute at i, or (None, None, position) at the tag's end."""
    n = len(data)
    while i < n and (data[i] in _SPACE or data[i] == 0x2f):  # blanks and "/"
        i += 1
    if i >= n or data[i] == 0x3e:  # ">"
        return None, None, i
    name = bytearray()
    while i < n:
        c = data[i]
        if c == 0x3d and name:  # "="
            i += 1
            break
        if c in _SPACE:
            while i < n and data[i] in _SPACE:
                i += 1
            if i < n and data[i] == 0x3d:
                i += 1
                break
            return bytes(name).lower(), b"", i
        if c in (0x2f, 0x3e):
            return bytes(name).lower(), b"", i
        name.append(c)
        i += 1
    while i < n and data[i] in _SPACE:
        i += 1
    if i >= n:
        return bytes(name).lower(), b"", i
    value = bytearray()
    if data[i] in (0x22, 0x27):
        quote = data[i]
        end = data.find(bytes([quote]), i + 1)
        end = n if end < 0 else end
        return bytes(name).lower(), data[i + 1:end].lower(), end + 1
    if data[i] == 0x3e:
        return bytes(name).lower(), b"", i
    while i < n and data[i] not in _SPACE and data[i] != 0x3e:
        value.append(data[i])
        i += 1
    return bytes(name).lower(), bytes(value).lower(), i


def _meta_encoding(data, i):
    """(encoding or None, position after the tag) for a <meta> tag whose attributes start at i."""
    seen, pragma, charset, need_pragma = set(), False, None, None
    while True:
        name, value, i = _attribute(data, i)
        if name is None or name in seen:
            if name is None:
                break
            continue
        seen.add(name)
        if name == b"http-equiv" and value == b"content-type":
            pragma = True
        elif name == b"content" and charset is None:
            found = _CONTENT_CHARSET.search(value)
            if found:
                label = next(g for g in found.groups() if g is not None)
                charset, need_pragma = encoding_for(label.decode("latin-1")), True
        elif name == b"charset":
            charset, need_pragma = encoding_for(value.decode("latin-1")), False
    if need_pragma is None or charset is None or (need_pragma and not pragma):
        return None, i
    if charset in ("utf-16be", "utf-16le"):
        charset = "utf-8"
    return charset, i


def meta_charset(body):
    """The encoding a <meta> in the document's head declares, or None: the browsers' prescan over
    the first 1024 bytes, carried on through the head (until a tag that belongs in the body)."""
    data = body[:HEAD_SCAN_BYTES]
    low = data.lower()
    i, n = 0, len(data)
    body_seen = False
    while i < n and not (body_seen and i >= PRESCAN_BYTES):
        start = data.find(b"<", i)
        if start < 0:
            break
        i = start
        if body_seen and i >= PRESCAN_BYTES:
            break
        if data.startswith(b"<!--", i):
            end = data.find(b"-->", i + 4)
            i = n if end < 0 else end + 3
            continue
        lower = data[i:i + 6].lower()
        if lower[:5] == b"<meta" and len(lower) > 5 and (lower[5] in _SPACE or lower[5] == 0x2f):
            encoding, i = _meta_encoding(data, i + 5)
            if encoding:
                return encoding
            continue
        closing = i + 1 < n and data[i + 1] == 0x2f
        first = i + 2 if closing else i + 1
        if first < n and (0x41 <= data[first] <= 0x5a or 0x61 <= data[first] <= 0x7a):
            end = first
            while end < n and data[end] not in _SPACE and data[end] not in (0x2f, 0x3e):
                end += 1
            tag = data[first:end].lower()
            if not closing and tag not in _HEAD_TAGS:
                body_seen = True  # the body has begun: only the first 1024 bytes count from here
            if tag in (b"script", b"style") and not closing:
                close = low.find(b"</" + tag, end)
                i = n if close < 0 else close
                continue
            i = end
            while True:  # past the tag's attributes
                name, _, i = _attribute(data, i)
                if name is None:
                    break
            continue
        if data.startswith(b"<!", i) or data.startswith(b"</", i) or data.startswith(b"<?", i):
            end = data.find(b">", i + 2)
            i = n if end < 0 else end + 1
            continue
        i += 1
    return None


# --- Guessing ------------------------------------------------------------------------------

def _visible_bytes(body, limit):
    """Up to limit bytes of a document's text, tags, comments, scripts and styles left out (one pass)."""
    low = body.lower()
    out = bytearray()
    i, n = 0, len(body)
    while i < n and len(out) < limit:
        start = body.find(b"<", i)
        if start < 0:
            out += body[i:]
            break
        out += body[i:start]
        if body.startswith(b"<!--", start):
            end, skip = body.find(b"-->", start + 4), 3
        elif low.startswith(b"<script", start) or low.startswith(b"<style", start):
            end = low.find(b"</script" if low.startswith(b"<script", start) else b"</style", start)
            end = low.find(b">", end) if end >= 0 else -1
            skip = 1
        else:
            end, skip = body.find(b">", start + 1), 1
        if end < 0:
            break
        out += b" "
        i = end + skip
    return bytes(out[:limit])


def guess(body):
    """An undeclared document's encoding: UTF-8 when it is valid UTF-8, else what the detector
    (Debian's charset-normalizer) finds in its text (windows-1252 where it reads as well as the
    detector's best), else windows-1252."""
    try:
        body.decode("utf-8")
        return "utf-8"
    except UnicodeDecodeError as error:
        if error.start >= len(body) - 3 and error.reason == "unexpected end of data":
            return "utf-8"  # a document cut inside its last character
    text = _visible_bytes(body[:4 * DETECT_BYTES], DETECT_BYTES)
    try:
        import charset_normalizer
        matches = charset_normalizer.from_bytes(text)
        best = matches.best()
    except Exception:  # a missing or failing detector leaves the browsers' default
        best = None
    if best is None:
        return "windows-1252"
    # Code pages that read the text equally well (Western letters sit at the same bytes in several):
    # the browsers' default among them.
    tied = [m for m in matches if (m.chaos, m.coherence) == (best.chaos, best.coherence)]
    if any("cp1252" in m.could_be_from_charset for m in tied):
        return "windows-1252"
    encoding = _detected_encoding(best.encoding)
    if encoding in (None, "utf-16be", "utf-16le"):
        return "windows-1252"
    return encoding
