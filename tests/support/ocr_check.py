#!/usr/bin/env python3
"""Reads screenshots with Debian's OCR engine and checks that each shows the texts it must.

    ocr_check.py SHOTS_DIR TABLE

TABLE holds one line per picture (blank lines and lines starting with # are skipped):

    PICTURE | TEXT | TEXT ...

PICTURE is a file name in SHOTS_DIR without ".png". A name with "{lang}" stands for both the
English ("en") and the Arabic ("ar") picture of the same window, and its texts (file names,
addresses, numbers; "{lang}" in them is the picture's language) must show in both. A picture named once is read for its own texts
(button captions, status words), Arabic ones as a person reads them, right to left.

A shared text the English picture does not show is a failure of the table or of the
window, reported as English; one the English picture shows and the Arabic does not is a
failure of the Arabic interface. Either fails the check, which prints every text it
missed with what the engine read, and exits 1.

The pictures are scaled up and turned grey before reading (the interface's 8-9 point text
is too small for the engine as it stands). Texts are compared loosely: case, blanks, Arabic
diacritics, letter forms and a decimal comma for a point that the engine mixes up do not
count, and a few characters of a long text may be misread. A mirrored glyph is nothing like
its letter, so a row drawn mirrored still fails.
"""
import os
import re
import subprocess
import sys
import tempfile
import unicodedata
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

# Arabic letter forms, marks and a punctuation mark that the engine reads inconsistently,
# folded to one.
READING_FOLDS = str.maketrans({"أ": "ا", "إ": "ا", "آ": "ا", "ٱ": "ا", "ى": "ي", "ئ": "ي",
                               "ؤ": "و", "ة": "ه", "ڤ": "ق", "ـ": None, "ء": None,
                               # Small print's decimal point: read as a comma as often as not
                               # beside Arabic text ("256,00" for "256.00").
                               ",": "."})


def normalized(text):
    text = unicodedata.normalize("NFKC", text).lower().translate(READING_FOLDS)
    text = "".join(c for c in text if not unicodedata.category(c).startswith("M"))
    return re.sub(r"\s+", "", text)


def has_arabic(text):
    return any("\u0600" <= c <= "\u06ff" for c in text)


def allowed_errors(needle):
    return len(needle) // 8  # one misread character in every eight, none in a short word


def contains(haystack, needle):
    """True when needle stands in haystack with at most allowed_errors(needle) edits
    (Sellers' approximate substring match: the match may start anywhere)."""
    limit = allowed_errors(needle)
    if limit == 0:
        return needle in haystack
    previous = list(range(len(needle) + 1))
    for ch in haystack:
        current = [0]
        for j, nc in enumerate(needle, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (nc != ch)))
        if current[-1] <= limit:
            return True
        previous = current
    return False


# (scale, languages, page segmentation mode) of each reading; a picture's texts are looked
# for in all its readings together. Latin text is read with the English model alone (in a
# mixed reading the Arabic model swallows Latin names); Arabic reads best as a block of
# lines (mode 6) at one size and as scattered words (mode 11) at another, and each finds
# words the other misses.
LATIN_READINGS = [("300%", "eng", "11")]
ARABIC_READINGS = [("300%", "ara", "6"), ("200%", "ara", "11")]
# One thread per engine: the pool already keeps both cores busy, and the engine's own
# threads fighting over them made every reading ten times slower.
ENGINE_ENV = dict(os.environ, OMP_THREAD_LIMIT="1")


def read_picture(path, arabic):
    """What the engine reads in the picture, all readings in one string."""
    readings = []
    with tempfile.TemporaryDirectory() as scratch:
        for scale, languages, mode in LATIN_READINGS + (ARABIC_READINGS if arabic else []):
            scaled = Path(scratch) / f"scaled-{scale}.png"
            if not scaled.exists():
                subprocess.run(["convert", str(path), "-resize", scale, "-colorspace", "Gray",
                                str(scaled)], check=True)
            out = subprocess.run(["tesseract", str(scaled), "-", "-l", languages, "--psm", mode],
                                 capture_output=True, text=True, check=True, env=ENGINE_ENV)
            readings.append(out.stdout)
    return "\n".join(readings)


def parse_table(path):
    rows = []
    for number, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fields = [f.strip() for f in line.split("|")]
        if len(fields) < 2 or not all(fields):
            sys.exit(f"{path}:{number}: a line is PICTURE | TEXT [| TEXT ...]")
        rows.append((fields[0], fields[1:]))
    return rows


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    shots, table = Path(sys.argv[1]), sys.argv[2]
    # (picture, text, english): for a shared text in the Arabic picture, english is the
    # (picture, text) of the same window in English; None otherwise.
    wanted = []
    for picture, texts in parse_table(table):
        for text in texts:
            if "{lang}" not in picture:
                wanted.append((picture, text, None))
                continue
            english = (picture.replace("{lang}", "en"), text.replace("{lang}", "en"))
            wanted.append(english + (None,))
            wanted.append((picture.replace("{lang}", "ar"), text.replace("{lang}", "ar"), english))

    pictures = sorted({p for p, _, _ in wanted})
    missing_files = [p for p in pictures if not (shots / f"{p}.png").exists()]
    if missing_files:
        print("not taken: " + ", ".join(f"{p}.png" for p in missing_files))
        return 1
    arabic = {p for p, t, _ in wanted if has_arabic(t) or "-ar-" in f"{p}-"}
    with ThreadPoolExecutor(max_workers=2) as pool:  # two cores
        raw = dict(zip(pictures, pool.map(lambda p: read_picture(shots / f"{p}.png", p in arabic), pictures)))
    read = {p: normalized(text) for p, text in raw.items()}

    failures = []
    for picture, text, english in wanted:
        if contains(read[picture], normalized(text)):
            continue
        if english and not contains(read[english[0]], normalized(english[1])):
            continue  # reported once, as the English picture's failure
        what = "Arabic interface" if english else "picture"
        failures.append(f"{picture}.png ({what}): \"{text}\" not read")
    checked = len(wanted)
    for failure in failures:
        print(failure)
    for picture in sorted({f.split(".png")[0] for f in failures}):
        print(f"--- what the engine read in {picture}.png:\n{raw[picture].strip()}\n---")
    print(f"OCR: {checked - len(failures)} of {checked} texts read in {len(pictures)} pictures ({table})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
