#!/usr/bin/env python3
"""Generates src/waybill/PinyinData.cpp: the tables PinyinSyllables and
PinyinTable of unit HzSpell.

Source: the Mandarin readings of the Unicode Han database (Unihan), as
Debian's package unicode-data ships them in
/usr/share/unicode/Unihan_Readings.txt.bz2 (field kMandarin, "the most
customary pinyin reading"; its first value, the one for simplified Chinese,
is taken). Every GBK byte pair that decodes to a CJK ideograph gets the
reading of that ideograph, tones removed, u-umlaut written v (lv, nv) and u
after l and n before e (lue, nue). Compatibility ideographs take the
reading of their canonical equivalent. The OVERRIDES below win over the
source: the fixed readings below and the unit characters.

Pairs that are not ideographs (the symbol rows 0xA1-0xA9, unassigned
positions, trail byte 0x7F) get 0. The GBK decoding is Python's "gbk" codec,
checked against glibc iconv's GBK (the converter the program uses) for
every ideograph.

Usage: genpinyin.py [--unihan FILE] [--out FILE]
Run from anywhere; the default output is src/waybill/PinyinData.cpp of
the source tree this script lives in.
"""

import argparse
import bz2
import subprocess
import sys
import unicodedata
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# Fixed readings where the source's first reading is not the one we keep,
# and the unit characters, whose whole reading is one syllable of the list.
OVERRIDES = {
    '行': 'hang',     # kMandarin xing; we keep hang
    '长': 'zhang',    # telling row (kMandarin zhang as well)
    '重': 'zhong',    # telling row
    '乐': 'le',       # telling row
    '厦': 'sha',      # telling row
    '单': 'dan',      # telling row
    '曾': 'ceng',     # telling row
    '瓩': 'qianwa',   # kilowatt
    '兛': 'qianke',   # kilogram
    '兡': 'baike',    # hectogram
    '嗧': 'jialun',   # gallon
    '兣': 'gongli',   # centigram (公厘)
    # Unit characters without any reading in the source: the first syllable
    # of their two-syllable reading, so that the initial is right.
    '兙': 'shi',      # 十克 decagram
    '瓧': 'shi',      # 十瓦 decagram
    '瓰': 'fen',      # 分瓦 decigram
    '瓱': 'hao',      # 毫瓦 milligram
    '甅': 'li',       # 厘瓦 centigram
    '\uFA11': 'qi',   # 﨑, semantic variant of 崎 qi (kSemanticVariant)
}

# Telling rows: byte pair -> syllable. The generator stops if one fails.
TELLING = {
    (0xB0, 0xA1): 'a', (0xD6, 0xD0): 'zhong', (0xB9, 0xFA): 'guo',
    (0xD0, 0xD0): 'hang', (0xB3, 0xA4): 'zhang', (0xD6, 0xD8): 'zhong',
    (0xC0, 0xD6): 'le', (0xCF, 0xC3): 'sha', (0xB5, 0xA5): 'dan',
    (0xD4, 0xF8): 'ceng', (0xAD, 0x99): 'qianwa',
}

# Syllables kept in the list although no character of this table
# may use them: readings of rare characters without a Mandarin one, and
# the unit readings.
NAMED = ['aes', 'ceok', 'myeon', 'uu', 'qianwa', 'qianke', 'baike', 'jialun', 'gongli']

LEADS = range(0x81, 0xFF)    # 126 rows
TRAILS = range(0x40, 0xFF)   # 191 columns, 0x7F included
COLUMNS = 191
TABLE_SIZE = 126 * COLUMNS   # 24,066


def toneless(reading):
    """Pinyin with tone marks -> lower-case ASCII (u-umlaut as v)."""
    out = []
    for ch in unicodedata.normalize('NFD', reading.lower()):
        if ch == '\u0308':          # combining diaeresis: u -> v
            if out and out[-1] == 'u':
                out[-1] = 'v'
        elif unicodedata.combining(ch):
            continue
        else:
            out.append(ch)
    s = ''.join(out)
    # lüe and nüe are written lue and nue.
    if s in ('lve', 'nve'):
        s = s[0] + 'ue'
    if not s.isascii() or not s.isalpha():
        raise ValueError('unexpected reading %r' % reading)
    return s


def load_unihan(path):
    fields = {}
    with bz2.open(path, 'rt', encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            cp, field, value = line.rstrip('\n').split('\t', 2)
            if field == 'kMandarin':
                fields[int(cp[2:], 16)] = value.split()[0]
    return fields


def is_ideograph(ch):
    name = unicodedata.name(ch, '')
    return name.startswith('CJK UNIFIED IDEOGRAPH') or name.startswith('CJK COMPATIBILITY IDEOGRAPH')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--unihan', default='/usr/share/unicode/Unihan_Readings.txt.bz2')
    ap.add_argument('--out', default=str(ROOT / 'src/waybill/PinyinData.cpp'))
    args = ap.parse_args()

    mandarin = load_unihan(args.unihan)

    readings = {}            # (lead, trail) -> syllable
    ideographs = {}          # (lead, trail) -> character
    missing = []
    for lead in LEADS:
        if 0xA1 <= lead <= 0xA9:
            continue         # symbol rows: no readings
        for trail in TRAILS:
            if trail == 0x7F:
                continue
            try:
                ch = bytes([lead, trail]).decode('gbk')
            except UnicodeDecodeError:
                continue
            if len(ch) != 1 or not is_ideograph(ch):
                continue
            ideographs[(lead, trail)] = ch
            if ch in OVERRIDES:
                readings[(lead, trail)] = OVERRIDES[ch]
                continue
            base = unicodedata.normalize('NFC', ch)
            r = mandarin.get(ord(base))
            if r is None:
                missing.append((lead, trail, ch))
                continue
            readings[(lead, trail)] = toneless(r)

    # The program encodes with glibc iconv: every ideograph must come back
    # to the same byte pair.
    keys = sorted(ideographs)
    text = ''.join(ideographs[k] for k in keys)
    encoded = subprocess.run(['iconv', '-f', 'UTF-8', '-t', 'GBK'], input=text.encode('utf-8'),
                             capture_output=True, check=True).stdout
    expected = b''.join(bytes(k) for k in keys)
    if encoded != expected:
        sys.exit('iconv GBK and Python gbk disagree on the ideographs')

    for pair, syl in TELLING.items():
        if readings.get(pair) != syl:
            sys.exit('telling row %02X%02X: %r, expected %r' % (pair[0], pair[1], readings.get(pair), syl))

    syllables = sorted(set(readings.values()) | set(NAMED))
    number = {s: i + 1 for i, s in enumerate(syllables)}

    table = [0] * TABLE_SIZE
    for (lead, trail), syl in readings.items():
        table[(lead - 0x81) * COLUMNS + (trail - 0x40)] = number[syl]

    unused = sorted(set(NAMED) - set(readings.values()))
    lines = []
    w = lines.append
    w('// Generated by tools/genpinyin/genpinyin.py: do not edit.')
    w('// Source: Unihan_Readings.txt (Unicode %s, Debian package unicode-data), field kMandarin,'
      % unicode_version(args.unihan))
    w('// first value, tones removed; overrides for the telling rows and unit characters.')
    w('// %d GBK ideographs, %d with a reading; %d syllables.' % (len(ideographs), len(readings), len(syllables)))
    if unused:
        w('// Syllables kept for readings that no character here uses: %s.' % ', '.join(unused))
    w('// clang-format off')
    w('#include "waybill/PinyinData.h"')
    w('')
    w('namespace hzspell {')
    w('')
    w('const int PinyinSyllableCount = %d;' % len(syllables))
    w('')
    w('// Number 0 is no syllable; 1 to %d in alphabetical order.' % len(syllables))
    w('const char *const PinyinSyllables[%d] = {' % (len(syllables) + 1))
    row = ['""']
    items = ['""'] + ['"%s"' % s for s in syllables]
    for i in range(0, len(items), 10):
        w('    ' + ', '.join(items[i:i + 10]) + ',')
    w('};')
    w('')
    w('// Index (lead - 0x81) * 191 + (trail - 0x40); one row of 191 per lead byte.')
    w('const std::uint16_t PinyinTable[PinyinTableSize] = {')
    for li, lead in enumerate(LEADS):
        w('    // lead 0x%02X' % lead)
        rowvals = table[li * COLUMNS:(li + 1) * COLUMNS]
        for i in range(0, COLUMNS, 16):
            w('    ' + ','.join(str(v) for v in rowvals[i:i + 16]) + ',')
    w('};')
    w('')
    w('} // namespace hzspell')
    Path(args.out).write_text('\n'.join(lines) + '\n', encoding='utf-8')

    print('ideographs in GBK: %d' % len(ideographs))
    print('with a reading: %d' % len(readings))
    print('syllables: %d (named but unused: %s)' % (len(syllables), ', '.join(unused) or 'none'))
    print('without a reading: %d: %s' % (len(missing), ' '.join('%02X%02X %s' % m for m in missing)))
    print('written %s' % args.out)


def unicode_version(path):
    with bz2.open(path, 'rt', encoding='utf-8') as f:
        for line in f:
            if line.startswith('# Unicode version:'):
                return line.split(':', 1)[1].strip()
            if not line.startswith('#'):
                break
    return '?'


if __name__ == '__main__':
    main()
