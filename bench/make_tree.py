#!/usr/bin/env python3
"""Generates a tree of N files with a realistic mix for the scan benchmark:
mostly small text and source files, some JPEG and PNG images, PDFs and WAV
audio, a few larger files; folders both deep and wide. The same N gives the
same tree."""
import os
import random
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PHOTO = os.path.join(HERE, "..", "metadata", "tests", "data", "photo.jpg")


def png(width, height, seed):
    rows = b"".join(b"\x00" + bytes((seed + x * 7 + y * 3) % 256 for x in range(width * 3))
                    for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def pdf(pages):
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [%s] /Count %d >>" %
               (" ".join("%d 0 R" % (3 + i) for i in range(pages)), pages)]
    for _ in range(pages):
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode())
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def wav(seconds_tenths):
    frames = 800 * seconds_tenths
    data = bytes(frames * 2)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16) + b"data" +
            struct.pack("<I", len(data)) + data)


def main():
    root, count = sys.argv[1], int(sys.argv[2])
    rnd = random.Random(count)
    photo = open(PHOTO, "rb").read()
    pngs = [png(8 + i, 8 + i, i) for i in range(8)]
    pdfs = [pdf(1 + i) for i in range(4)]
    wavs = [wav(1 + i) for i in range(3)]
    words = ("alpha beta gamma delta kelvane scan folder file record value list "
             "int main return void struct const char static include define").split()
    text_kinds = ["txt", "md", "c", "h", "py", "json", "html", "css", "js", "rs"]

    # Folders: a few wide ones, most of middling width, some deep chains.
    folders = []
    made = 0
    while made < count:
        depth = rnd.choice([1, 2, 2, 3, 3, 4, 6, 9])
        parts = ["project%d" % rnd.randrange(max(1, count // 4000) + 1)]
        parts += ["dir%d" % rnd.randrange(12) for _ in range(depth - 1)]
        width = rnd.choice([5, 10, 20, 40, 80, 400])
        width = min(width, count - made)
        folders.append((os.path.join(root, *parts), width))
        made += width

    number = 0
    for folder, width in folders:
        os.makedirs(folder, exist_ok=True)
        for _ in range(width):
            number += 1
            roll = rnd.random()
            if roll < 0.74:
                ext = rnd.choice(text_kinds)
                size = int(rnd.lognormvariate(7, 1.2))
                line = " ".join(rnd.choice(words) for _ in range(12)) + "\n"
                data = (line * (size // len(line) + 1))[:size].encode()
            elif roll < 0.84:
                ext, data = "jpg", photo
            elif roll < 0.90:
                ext, data = "png", rnd.choice(pngs)
            elif roll < 0.93:
                ext, data = "pdf", rnd.choice(pdfs)
            elif roll < 0.95:
                ext, data = "wav", rnd.choice(wavs)
            elif roll < 0.96:
                ext, data = "bin", os.urandom(rnd.randrange(100_000, 800_000))
            else:
                ext, data = rnd.choice(["dat", "log", "cfg", ""]), b"x" * rnd.randrange(0, 4000)
            name = "file%06d" % number + ("." + ext if ext else "")
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
