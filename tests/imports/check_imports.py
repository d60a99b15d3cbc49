#!/usr/bin/env python3
"""Checks that every shipped binary loads on Windows XP SP3 and Windows 2000 SP4.

Reads the import table of each .exe/.dll given (or found under the folders given) and fails on
  * an import that data/xp_exports.txt does not list (the Windows loader refuses the whole file
    when one is missing: "The procedure entry point ... could not be located"),
  * an import data/win2000_missing.txt names (present on XP, absent from 2000 SP4),
  * a delay-load import (the loader of those systems' era resolves them lazily; none is expected),
  * a header that asks for a newer system than Windows 2000 (operating system or subsystem
    version above 5.0).
Prints every import per binary with -v.

usage: check_imports.py [-v] [--skip DIR_NAME]... PATH...
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def read_list(name):
    """The (DLL upper-case, name or '#ordinal') entries of a list under data/: 'DLL!Name' or
    'DLL!#ordinal' lines; lines that start with '#' are comments."""
    entries = set()
    with open(os.path.join(HERE, "data", name), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#") or "!" not in line:
                continue
            dll, _, symbol = line.partition("!")
            entries.add((dll.upper(), symbol))
    return entries


class PeError(Exception):
    pass


class Pe:
    """The parts of a 32-bit PE file this check needs."""

    def __init__(self, data):
        self.data = data
        if len(data) < 0x40 or data[:2] != b"MZ":
            raise PeError("no MZ header")
        pe = self.u32(0x3C)
        if self.bytes(pe, 4) != b"PE\0\0":
            raise PeError("no PE signature")
        machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        if machine != 0x14C:
            raise PeError("not an i386 file (machine %#x)" % machine)
        opt = pe + 24
        if self.u16(opt) != 0x10B:
            raise PeError("not a PE32 optional header")
        self.os_version = (self.u16(opt + 40), self.u16(opt + 42))
        self.subsystem_version = (self.u16(opt + 48), self.u16(opt + 50))
        directories = self.u32(opt + 92)
        self.directory = [struct.unpack_from("<II", data, opt + 96 + 8 * i) for i in range(min(directories, 16))]
        table = opt + optional_size
        self.sections = []
        for i in range(sections):
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw_offset, raw_size))

    def bytes(self, offset, n):
        if offset < 0 or offset + n > len(self.data):
            raise PeError("reference outside the file")
        return self.data[offset:offset + n]

    def u16(self, offset):
        return struct.unpack("<H", self.bytes(offset, 2))[0]

    def u32(self, offset):
        return struct.unpack("<I", self.bytes(offset, 4))[0]

    def offset(self, rva):
        for start, size, raw_offset, raw_size in self.sections:
            if start <= rva < start + size and rva - start < raw_size:
                return raw_offset + rva - start
        raise PeError("address %#x in no section" % rva)

    def text(self, rva):
        at = self.offset(rva)
        end = self.data.find(b"\0", at)
        if end < 0:
            raise PeError("unterminated name")
        return self.data[at:end].decode("ascii", "replace")

    def imports(self):
        """(DLL upper-case, name or '#ordinal') of the ordinary import table."""
        out = []
        if len(self.directory) < 2 or self.directory[1][0] == 0:
            return out
        at = self.offset(self.directory[1][0])
        while True:
            lookup, _, _, name_rva, address = struct.unpack("<IIIII", self.bytes(at, 20))
            if name_rva == 0:
                break
            dll = self.text(name_rva).upper()
            thunk = self.offset(lookup or address)
            while True:
                entry = self.u32(thunk)
                if entry == 0:
                    break
                if entry & 0x80000000:
                    out.append((dll, "#%d" % (entry & 0xFFFF)))
                else:
                    out.append((dll, self.text(entry + 2)))
                thunk += 4
            at += 20
        return out

    def has_delay_imports(self):
        return len(self.directory) > 13 and self.directory[13][0] != 0


def binaries(paths, skip):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for folder, subfolders, files in os.walk(path):
            subfolders[:] = sorted(d for d in subfolders if d not in skip)
            for f in sorted(files):
                if f.lower().endswith((".exe", ".dll")):
                    yield os.path.join(folder, f)


def check(path, xp, not_on_2000, verbose):
    """Problems of one binary, as lines."""
    with open(path, "rb") as f:
        try:
            pe = Pe(f.read())
            imports = pe.imports()
        except (PeError, struct.error) as e:
            return ["unreadable: %s" % e]
    problems = []
    if pe.os_version > (5, 0) or pe.subsystem_version > (5, 0):
        problems.append("asks for Windows %d.%d (subsystem %d.%d)" % (pe.os_version + pe.subsystem_version))
    if pe.has_delay_imports():
        problems.append("has delay-load imports")
    for dll, symbol in imports:
        if verbose:
            print("  %s!%s" % (dll, symbol))
        if (dll, symbol) not in xp:
            problems.append("imports %s!%s, which Windows XP SP3 lacks" % (dll, symbol))
        elif (dll, symbol) in not_on_2000:
            problems.append("imports %s!%s, which Windows 2000 SP4 lacks" % (dll, symbol))
    return problems


def main(argv):
    verbose = "-v" in argv
    argv = [a for a in argv if a != "-v"]
    skip = set()
    paths = []
    while argv:
        a = argv.pop(0)
        if a == "--skip" and argv:
            skip.add(argv.pop(0))
        else:
            paths.append(a)
    if not paths:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    xp = read_list("xp_exports.txt")
    not_on_2000 = read_list("win2000_missing.txt")
    files = list(binaries(paths, skip))
    if not files:
        print("no binaries found under %s" % " ".join(paths), file=sys.stderr)
        return 1
    failed = 0
    for path in files:
        if verbose:
            print(path)
        problems = check(path, xp, not_on_2000, verbose)
        for p in problems:
            print("%s: %s" % (path, p))
        failed += bool(problems)
    print("%d of %d binaries load on Windows XP SP3 and 2000 SP4" % (len(files) - failed, len(files)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
