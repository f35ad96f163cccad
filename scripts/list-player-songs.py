#!/usr/bin/env python3
"""Lists the files a simulated MTP player was given, by the names they were given with.

    list-player-songs.py <player folder>

The simulated player (standins/wpd) keeps each object it made in its store's journal
(<player folder>/.standin/objects.journal): one line a change, texts as hexadecimal UTF-16LE.
Prints one line a file that is still there: its folder on the player, its name and its size.
Lines cut short or not understood are passed over, as the player itself passes them over.
"""
import os
import sys

OBJECT_PROPERTIES = "0d496bef d85c 7a43 affc da8b60ee4a3c".replace(" ", "")
OBJECT_NAME = 4
ORIGINAL_FILE_NAME = 12
VT_LPWSTR = 31


def text(hex_text):
    data = bytes.fromhex(hex_text)
    if len(data) % 2:
        raise ValueError("odd text")
    return data.decode("utf-16-le", errors="replace")


def names(fields):
    found = {}
    for field in fields:
        parts = field.split(",")
        if len(parts) != 4 or parts[0] != OBJECT_PROPERTIES or parts[2] != str(VT_LPWSTR):
            continue
        found[int(parts[1])] = text(parts[3])
    return found


def read(journal):
    objects = {}  # key -> dict(parent, container, size, names)
    with open(journal, "rb") as lines:
        for raw in lines:
            if not raw.endswith(b"\n"):
                continue  # cut short by a process that ended while writing it
            fields = raw.decode("ascii", errors="replace").rstrip("\n").split("\t")
            try:
                key = text(fields[1])
                if fields[0] == "M" and len(fields) >= 6:
                    parent = fields[2]
                    objects[key] = {
                        "parent": ("made", text(parent[1:])) if parent[:1] == "*" else ("path", text(parent[1:])),
                        "container": fields[3] == "1",
                        "size": int(fields[5]),
                        "names": names(fields[6:]),
                    }
                elif fields[0] == "C" and key in objects:
                    objects[key]["names"].update(names(fields[2:]))
                elif fields[0] == "D":
                    objects.pop(key, None)
            except (IndexError, ValueError):
                continue
    return objects


def name_of(entry):
    return entry["names"].get(ORIGINAL_FILE_NAME) or entry["names"].get(OBJECT_NAME) or "?"


def folder_of(objects, entry, depth=0):
    kind, where = entry["parent"]
    if kind == "path":
        return where.replace("\\", "/").strip("/")
    parent = objects.get(where)
    if parent is None or depth > 64:
        return "?"
    above = folder_of(objects, parent, depth + 1)
    return f"{above}/{name_of(parent)}" if above else name_of(parent)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    journal = os.path.join(sys.argv[1], ".standin", "objects.journal")
    if not os.path.exists(journal):
        return
    objects = read(journal)
    lines = []
    for entry in objects.values():
        if entry["container"]:
            continue
        folder = folder_of(objects, entry)
        lines.append(f"{folder + '/' if folder else ''}{name_of(entry)}, {entry['size']} bytes")
    for line in sorted(lines):
        print(f"  {line}")


if __name__ == "__main__":
    main()
