#!/usr/bin/env python3
"""Writes the RTF fuzzer's seed corpus: the shipped help documents and small
documents with every construct the reader knows (pictures of each kind,
tables, lists, code pages, Unicode, hidden text, \\bin data)."""
import pathlib
import shutil
import struct
import sys
import zlib

root = pathlib.Path(__file__).resolve().parent
out = root / "corpus" / "rtf_fuzz"
out.mkdir(parents=True, exist_ok=True)
for doc in (root.parent / "resources" / "docs").glob("*.rtf"):
    shutil.copy(doc, out / doc.name)


def png(width, height):
    raw = b"".join(b"\0" + b"".join(bytes((x * 60 % 256, y * 80 % 256, 200))
                                    for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def dib(width, height, bits):
    """A BITMAPINFOHEADER, its palette and bottom-up rows: a BMP without its file header."""
    colours = 1 << bits if bits <= 8 else 0
    stride = (width * bits + 31) // 32 * 4
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, stride * height, 2835, 2835,
                         colours, 0)
    palette = b"".join(bytes((i * 40 % 256, i * 90 % 256, i * 20 % 256, 0)) for i in range(colours))
    rows = b""
    for y in range(height):
        if bits == 24:
            row = b"".join(bytes((x * 50 % 256, y * 70 % 256, 128)) for x in range(width))
        elif bits == 8:
            row = bytes((x + y) % colours for x in range(width))
        else:  # 1 bit
            row = bytes(0xAA if y % 2 else 0x55 for _ in range((width + 7) // 8))
        rows += row + b"\0" * (stride - len(row))
    return header + palette + rows


def hexlines(data):
    h = data.hex()
    return "\n".join(h[i:i + 64] for i in range(0, len(h), 64))


HEAD = (r"{\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0\fswiss\fcharset238 Arial;}"
        r"{\f1\fnil\fcharset2 Symbol;}}{\colortbl ;\red255\green0\blue0;}" "\n")

docs = {
    "picture_png.rtf": HEAD + r"Obr\'e1zek {\pict\pngblip\picw3\pich2\picwgoal600\pichgoal400 "
    + hexlines(png(3, 2)) + "}\\par\n}",
    "picture_png_bin.rtf": (HEAD + r"{\pict\pngblip\bin" + str(len(png(2, 2))) + " ").encode("latin-1")
    + png(2, 2) + b"}\\par}",
    "picture_in_root_group.rtf": r"{\rtf1\ansi x\pict\pngblip " + hexlines(png(1, 1)) + "}",
    "picture_dib24.rtf": HEAD + r"{\pict\dibitmap0\picw4\pich3\picwgoal900\pichgoal675 "
    + hexlines(dib(4, 3, 24)) + "}\\par}",
    "picture_dib8.rtf": HEAD + r"{\pict\dibitmap0\picw5\pich2 " + hexlines(dib(5, 2, 8)) + "}\\par}",
    "picture_dib1.rtf": HEAD + r"{\pict\dibitmap0\picw9\pich2 " + hexlines(dib(9, 2, 1)) + "}\\par}",
    "picture_metafile.rtf": HEAD + r"a{\pict\wmetafile8\picw2000\pich1000\picwgoal1134\pichgoal567 "
    "010009000003c20000000000000000000000}b\\par}",
    "picture_jpeg_stub.rtf": HEAD + r"{\pict\jpegblip ffd8ffe000104a46494600010100000100010000ffd9}\par}",
    "table.rtf": HEAD + r"\trowd\trgaph108\trleft-108\cellx1500\cellx3000\cellx6000"
    r"\pard\intbl Jm\'e9no\cell Velikost\cell Pozn\'e1mka\cell\row"
    r"\trowd\trgaph108\trleft-108\cellx1500\cellx3000\cellx6000"
    r"\pard\intbl a.jpg\cell 12 kB\cell {\b tu\v skryt\'e9\v0 A}\cell\row\pard Po tabulce\par}",
    "formatting.rtf": HEAD + r"\pard\qc\b Tu\b0\i k\i0\ul u\ulnone\strike s\strike0 x{\super 2}"
    r"{\sub 3}\super a\nosupersub b\fs40 velk\'e9\fs20\cf1 red\cf0\highlight1 h\highlight0"
    r"{\v skryt\'fd}\par\pard\li720\fi-360\sb120\sa240 odsazen\'ed\tab x\line y\par}",
    "lists.rtf": HEAD + r"\pard{\pntext\f1\'b7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'b7}}"
    r"\fi-360\li720 Prvn\'ed\par{\pntext\f1\'b7\tab}Druh\'fd\par\pard"
    r"{\pn\pnlvlbody\pnucrm\pnstart4{\pntxta )}}Four\par Five\par\pard"
    r"{\listtext\pard\plain 1.\tab}\ls1\ilvl0 One\par}",
    "unicode.rtf": HEAD + r"\uc1\u269?\u345? {\uc0\u382 }\u-10179?\u-8704? \u-4064?"
    r"{\upr{\u353?}{\*\ud{\u353?}}}\'e8\'f8\~\-\_\{\}\\\emdash\endash\bullet\lquote\rquote"
    r"\ldblquote\rdblquote\par}",
    "destinations.rtf": HEAD + r"{\*\generator x;}{\info{\title T}}{\stylesheet{\s0 Normal;}}"
    r"{\field{\*\fldinst HYPERLINK}{\fldrslt odkaz}}{\object\objemb{\*\objdata 0102}"
    r"{\result v\'fdsledek}}{\*\unknown skip}{\header hlavi\'e8ka}{\footnote pozn}\par}",
    "codepages.rtf": r"{\rtf1\mac{\fonttbl{\f0\fcharset204 A;}{\f1\cpg437 B;}{\f2\fcharset238 C;}}"
    r"\f0\'cf\'f0\f1\'80\'81\f2\'e8\par\pc\'9b\pca\'9b\ansicpg1252\'e8}",
    "bin_in_deep_groups.rtf": b"{\\rtf1 a" + b"{" * 300 + b"\\bin4 }}{{" + b"}" * 300 + b" b}",
}

for name, text in docs.items():
    data = text if isinstance(text, bytes) else text.encode("latin-1")
    (out / name).write_bytes(data)
print(f"{len(docs) + 2} files in {out}")
