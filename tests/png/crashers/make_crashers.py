#!/usr/bin/env python3
"""Writes the files in this folder that the codec must refuse (or load)
without crashing, and MANIFEST.txt with the exception class each must raise
("none" for files that load). Run from this folder; the files are committed,
so this only needs running when a case is added."""
import struct
import random
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data, crc=None):
    if crc is None:
        crc = zlib.crc32(kind + data)
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc & 0xFFFFFFFF)


def raw_chunk(length, kind, data):
    return struct.pack(">I", length) + kind + data


def ihdr(w, h, depth, ctype, interlace=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ctype, 0, 0, interlace))


def rows(w, h, bpp_bytes):
    return b"".join(b"\x01" + bytes((x * 7 + y) & 0xFF for x in range(w * bpp_bytes)) for y in range(h))


def png(*chunks):
    return SIGNATURE + b"".join(chunks)


IEND = chunk(b"IEND", b"")
good_idat = zlib.compress(rows(16, 16, 3), 9)
valid = png(ihdr(16, 16, 8, 2), chunk(b"IDAT", good_idat), IEND)

cases = {
    "truncated-in-idat.png": (valid[: len(valid) - 30], "EPngInvalidCRC"),
    "truncated-in-signature.png": (valid[:5], "EPNGInvalidFileHeader"),
    "truncated-in-length.png": (png(ihdr(16, 16, 8, 2)) + b"\x00\x00", "EPngUnexpectedEnd"),
    "chunk-length-2g.png": (png(ihdr(4, 4, 8, 2), raw_chunk(0x7FFFFFFF, b"tEXt", b"abc")), "EPngInvalidCRC"),
    "chunk-length-4g.png": (png(ihdr(4, 4, 8, 2), raw_chunk(0xFFFFFFFF, b"IDAT", b"abc")), "EPngUnexpectedEnd"),
    "idat-length-2g.png": (png(ihdr(16, 16, 8, 2), raw_chunk(0x7FFFFFFF, b"IDAT", good_idat)), "EPngInvalidCRC"),
    "idat-garbage.png": (png(ihdr(16, 16, 8, 2), chunk(b"IDAT", b"\x78\x9c" + bytes(range(200))), IEND),
                         "EPNGZLIBError"),
    "idat-not-zlib.png": (png(ihdr(16, 16, 8, 2), chunk(b"IDAT", b"\x00" * 40), IEND), "EPNGZLIBError"),
    "idat-then-iend-early.png": (png(ihdr(16, 16, 8, 2), chunk(b"IDAT", good_idat[:40]), IEND),
                                 "EPNGMissingMultipleIDAT"),
    "empty-idat-chain.png": (png(ihdr(16, 16, 8, 2), *[chunk(b"IDAT", b"")] * 50), "EPNGMissingMultipleIDAT"),
    "plte-too-long.png": (png(ihdr(4, 4, 8, 3), chunk(b"PLTE", bytes(771))), "EPNGInvalidPalette"),
    "plte-not-triples.png": (png(ihdr(4, 4, 8, 3), chunk(b"PLTE", bytes(10))), "EPNGInvalidPalette"),
    "trns-too-long.png": (png(ihdr(4, 4, 8, 3), chunk(b"tRNS", bytes(300))), "EPNGInvalidPalette"),
    "rgb-depth-4.png": (png(ihdr(4, 4, 4, 2), chunk(b"IDAT", zlib.compress(bytes(40))), IEND), "EPngInvalidIHDR"),
    "rgba-depth-1.png": (png(ihdr(4, 4, 1, 6), chunk(b"IDAT", zlib.compress(bytes(40))), IEND), "EPngInvalidIHDR"),
    "palette-depth-16.png": (png(ihdr(4, 4, 16, 3), chunk(b"IDAT", zlib.compress(bytes(40))), IEND),
                             "EPngInvalidIHDR"),
    "greyalpha-depth-4.png": (png(ihdr(4, 4, 4, 4), chunk(b"IDAT", zlib.compress(bytes(40))), IEND),
                              "EPngInvalidIHDR"),
    "height-zero.png": (png(ihdr(4, 0, 8, 0), IEND), "EPngInvalidIHDR"),
    "ihdr-short.png": (png(chunk(b"IHDR", bytes(12))), "EPngInvalidIHDR"),
    "ihdr-compression-1.png": (png(chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 1, 0, 0))),
                               "EPNGUnknownCompression"),
    "plte-first.png": (png(chunk(b"PLTE", bytes(3)), ihdr(1, 1, 8, 3)), "EPNGIHDRNotFirst"),
    "unknown-critical.png": (png(ihdr(1, 1, 8, 0), chunk(b"ZZZZ", b"x")), "EPNGUnknownCriticalChunk"),
    "zero-type-chunk.png": (png(ihdr(1, 1, 8, 0), chunk(b"\x00\x00\x00\x00", b"x")), "EPngUnexpectedEnd"),
    "adam7-truncated.png": (png(ihdr(33, 17, 16, 6, 1),
                                chunk(b"IDAT", zlib.compress(random.Random(1).randbytes(5000))[:500])), "EPNGMissingMultipleIDAT"),
    "wide-image-tiny-data.png": (png(ihdr(65535, 3, 16, 6), chunk(b"IDAT", zlib.compress(bytes(100))), IEND),
                                 "EPngUnexpectedEnd"),
    "zlib-preset-dictionary.png": (png(ihdr(4, 4, 8, 0), chunk(b"IDAT", b"\x78\xbb\x00\x00\x00\x01" + bytes(20)),
                                       IEND), "none"),
    "second-header.png": (png(ihdr(16, 16, 8, 2), ihdr(1000, 1000, 16, 6, 1), chunk(b"IDAT", good_idat), IEND),
                          "EPngUnexpectedEnd"),
    "ztxt-bomb.png": (png(ihdr(1, 1, 8, 0),
                          chunk(b"zTXt", b"bomb\x00\x00" + zlib.compress(bytes(64 << 20), 9)),
                          chunk(b"IDAT", zlib.compress(b"\x00\x00")), IEND), "none"),
    "trns-before-plte.png": (png(ihdr(2, 2, 8, 3), chunk(b"tRNS", b"\x00" * 4),
                                 chunk(b"IDAT", zlib.compress(b"\x00\x05\x05\x00\x05\x05")), IEND), "none"),
}

with open("MANIFEST.txt", "w") as manifest:
    manifest.write("# file expected-exception-class (none: loads)\n")
    for name, (data, expected) in sorted(cases.items()):
        with open(name, "wb") as f:
            f.write(data)
        manifest.write(f"{name} {expected}\n")
