#!/usr/bin/env python3
"""rtf-words.py text FILE.rtf: the text of an RTF file (what a reader shows:
body, tables, headers and footers, text boxes), one paragraph a line.
rtf-words.py recall REFERENCE.rtf OTHER.rtf: the share of REFERENCE's words
(a multiset, after NFKC, lower case and punctuation stripped from word ends)
that OTHER has; prints "recall R words N".

Used by scripts/test-windows.sh to compare the Windows DLL's RTF with the
Linux build's; needs nothing but Python."""
import collections
import re
import sys
import unicodedata

SKIP = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "listtable", "listoverridetable", "fldinst",
        "sn", "sv", "nonshppict", "themedata", "datastore", "xmlnstbl", "rsidtbl", "generator", "latentstyles",
        "revtbl", "filetbl", "objdata", "bkmkstart", "bkmkend", "listtext", "pntext"}
BREAKS = {"par": "\n", "line": "\n", "sect": "\n", "page": "\n", "row": "\n", "tab": "\t", "cell": "\t",
          "column": "\n", "emdash": "\u2014", "endash": "\u2013", "bullet": "\u2022", "lquote": "\u2018",
          "rquote": "\u2019", "ldblquote": "\u201c", "rdblquote": "\u201d", "~": "\u00a0"}
TOKEN = re.compile(rb"\\([a-zA-Z]+)(-?\d+)? ?|\\'([0-9a-fA-F]{2})|\\(.)|([{}])|([^\\{}\r\n]+)|[\r\n]+", re.S)


def text(data):
    out = []
    stack = []  # (skipping, uc) of enclosing groups
    skipping, uc, pending_skip, first = False, 1, 0, False
    for m in TOKEN.finditer(data):
        word, arg, hexbyte, symbol, brace, plain = m.groups()
        if brace == b"{":
            stack.append((skipping, uc))
            first = True
            continue
        if brace == b"}":
            if stack:
                skipping, uc = stack.pop()
            first = False
            continue
        starts_group, first = first, False
        if pending_skip and (hexbyte or plain):
            if hexbyte:
                pending_skip -= 1
                continue
            n = min(pending_skip, len(plain))
            plain, pending_skip = plain[n:], pending_skip - n
            if not plain:
                continue
        if symbol == b"*" and starts_group:
            skipping = True
            continue
        if word:
            w = word.decode()
            if starts_group and w in SKIP:
                skipping = True
            if skipping:
                continue
            if w == "uc":
                uc = int(arg or 1)
            elif w == "u":
                code = int(arg)
                out.append(chr(code + 65536 if code < 0 else code))
                pending_skip = uc
            elif w in BREAKS:
                out.append(BREAKS[w])
            continue
        if skipping:
            continue
        if hexbyte:
            out.append(bytes([int(hexbyte, 16)]).decode("cp1252", "replace"))
        elif symbol:
            out.append(BREAKS.get(symbol.decode("latin-1"), symbol.decode("latin-1") if symbol in b"\\{}" else ""))
        elif plain:
            out.append(plain.decode("cp1252", "replace"))
    return "".join(out)


def words(s):
    result = []
    for w in unicodedata.normalize("NFKC", s).lower().split():
        w = w.strip("".join(c for c in set(w) if unicodedata.category(c)[0] in "PS"))
        if w:
            result.append(w)
    return result


def main(argv):
    if len(argv) == 3 and argv[1] == "text":
        sys.stdout.write(text(open(argv[2], "rb").read()))
        return 0
    if len(argv) == 4 and argv[1] == "recall":
        ref = collections.Counter(words(text(open(argv[2], "rb").read())))
        other = collections.Counter(words(text(open(argv[3], "rb").read())))
        total = sum(ref.values())
        kept = sum((ref & other).values())
        print(f"recall {kept / total if total else 1.0:.4f} words {total}")
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
