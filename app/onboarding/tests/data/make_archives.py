#!/usr/bin/env python3
"""Writes the keyed-archive fixtures of the table autosave tests.

Each file is a binary (or, for xml-columns.archive, XML) property list in
the keyed-archive layout another system's archiver writes for a table's
column autosave: {"$archiver", "$version", "$top", "$objects"}, containers
referring to their members by UID. Run from this folder:
    python3 make_archives.py
"""
import plistlib
from plistlib import UID


class Archive:
    def __init__(self):
        self.objects = ["$null"]
        self.classes = {}

    def add(self, value):
        self.objects.append(value)
        return UID(len(self.objects) - 1)

    def class_ref(self, name, chain):
        if name not in self.classes:
            self.classes[name] = self.add({"$classname": name, "$classes": chain})
        return self.classes[name]

    def value(self, v):
        if isinstance(v, dict):
            keys = [self.value(k) for k in v]
            values = [self.value(x) for x in v.values()]
            return self.add({"NS.keys": keys, "NS.objects": values,
                             "$class": self.class_ref("NSDictionary",
                                                      ["NSDictionary", "NSObject"])})
        if isinstance(v, list):
            members = [self.value(x) for x in v]
            return self.add({"NS.objects": members,
                             "$class": self.class_ref("NSArray", ["NSArray", "NSObject"])})
        return self.add(v)

    def dump(self, root, key="Array", fmt=plistlib.FMT_BINARY):
        top = {key: self.value(root)} if root is not None else {}
        archive = {"$archiver": "NSKeyedArchiver", "$version": 100000,
                   "$top": top, "$objects": self.objects}
        if fmt == plistlib.FMT_XML:
            archive = xml_references(archive)
        return plistlib.dumps(archive, fmt=fmt)


def xml_references(value):
    """The XML form has no UID: it writes {"CF$UID": n} in its place."""
    if isinstance(value, UID):
        return {"CF$UID": value.data}
    if isinstance(value, dict):
        return {k: xml_references(v) for k, v in value.items()}
    if isinstance(value, list):
        return [xml_references(v) for v in value]
    return value


COLUMNS = [
    {"Identifier": "name", "Width": 200.5, "Hidden": False},
    {"Identifier": "size", "Width": 80, "Hidden": True},
    {"Identifier": 7, "Width": 50, "Hidden": False},
    {"Identifier": "kind"},
]


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def main():
    write("columns.archive", Archive().dump(COLUMNS))
    write("root-key.archive", Archive().dump(COLUMNS, key="root"))
    write("xml-columns.archive", Archive().dump(COLUMNS, fmt=plistlib.FMT_XML))
    write("empty.archive", Archive().dump([]))
    write("hidden-name.archive", Archive().dump([{"Identifier": "name", "Width": 120}]))

    # A member of a class outside arrays, dictionaries, texts and numbers.
    a = Archive()
    url = a.add({"NS.relative": a.add("file:///x"),
                 "$class": a.class_ref("NSURL", ["NSURL", "NSObject"])})
    row = a.add({"NS.keys": [a.add("Identifier")], "NS.objects": [url],
                 "$class": a.class_ref("NSDictionary", ["NSDictionary", "NSObject"])})
    array = a.add({"NS.objects": [row],
                   "$class": a.class_ref("NSArray", ["NSArray", "NSObject"])})
    write("foreign-class.archive",
          plistlib.dumps({"$archiver": "NSKeyedArchiver", "$version": 100000,
                          "$top": {"Array": array}, "$objects": a.objects},
                         fmt=plistlib.FMT_BINARY))

    # An array that holds itself.
    a = Archive()
    cls = a.class_ref("NSArray", ["NSArray", "NSObject"])
    index = len(a.objects)
    a.objects.append({"NS.objects": [UID(index)], "$class": cls})
    write("self-reference.archive",
          plistlib.dumps({"$archiver": "NSKeyedArchiver", "$version": 100000,
                          "$top": {"Array": UID(index)}, "$objects": a.objects},
                         fmt=plistlib.FMT_BINARY))

    # A reference past the object table.
    a = Archive()
    cls = a.class_ref("NSArray", ["NSArray", "NSObject"])
    array = a.add({"NS.objects": [UID(999)], "$class": cls})
    write("dangling.archive",
          plistlib.dumps({"$archiver": "NSKeyedArchiver", "$version": 100000,
                          "$top": {"Array": array}, "$objects": a.objects},
                         fmt=plistlib.FMT_BINARY))


if __name__ == "__main__":
    main()
