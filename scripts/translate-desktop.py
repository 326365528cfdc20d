#!/usr/bin/env python3
"""Adds the catalogs' translations to a desktop file or an AppStream
metainfo file, at build time.

    scripts/translate-desktop.py IN OUT CATALOG.ts...

A desktop entry, service menu or Nemo action (any "key=value" file) gets a
"Key[lang]=..." line after each Name, GenericName, Comment and Keywords line
whose text the catalogs translate (context "DesktopEntry"); everything else
stays as it is. A metainfo file (.xml) gets an xml:lang sibling after each
name, summary, caption and description paragraph or item (context
"Metainfo"). A language is named by its catalog's file name, kelvr8_<lang>.ts.
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

DESKTOP_KEYS = ("Name", "GenericName", "Comment", "Keywords")
METAINFO_TAGS = ("name", "summary", "caption", "p", "li")
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def squeeze(text):
    # ASCII blanks only: a no-break space in a translation is meant.
    return re.sub(r"[ \t\r\n]+", " ", text).strip()


def read_catalog(path):
    """{context: {source: translation}} of the finished translations."""
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("unfinished", "vanished",
                                                                  "obsolete"):
                continue
            if translation.text:
                found.setdefault(name, {})[squeeze(message.findtext("source"))] = \
                    squeeze(translation.text)
    return found


def language(path):
    match = re.fullmatch(r"kelvr8_(.+)\.ts", pathlib.Path(path).name)
    if not match:
        sys.exit(f"{path}: not named kelvr8_<lang>.ts")
    return match.group(1)


def translate_desktop(text, catalogs):
    out = []
    for line in text.splitlines():
        out.append(line)
        key, sep, value = line.partition("=")
        if not sep or key not in DESKTOP_KEYS:
            continue
        for lang, catalog in catalogs:
            translated = catalog.get("DesktopEntry", {}).get(squeeze(value))
            if translated and translated != value:
                out.append(f"{key}[{lang}]={translated}")
    return "\n".join(out) + "\n"


def translate_metainfo(path, catalogs):
    tree = ET.parse(path)
    for parent in list(tree.getroot().iter()):
        children = list(parent)
        for child in children:
            if child.tag not in METAINFO_TAGS or child.get(XML_LANG) or not child.text:
                continue
            where = list(parent).index(child)
            for lang, catalog in reversed(catalogs):
                translated = catalog.get("Metainfo", {}).get(squeeze(child.text))
                if not translated:
                    continue
                copy = ET.Element(child.tag, dict(child.attrib))
                copy.set(XML_LANG, lang)
                copy.text = translated
                copy.tail = child.tail
                parent.insert(where + 1, copy)
    ET.indent(tree, space="  ")
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(
        tree.getroot(), encoding="unicode") + "\n"


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    source, target = sys.argv[1], sys.argv[2]
    catalogs = [(language(ts), read_catalog(ts)) for ts in sorted(sys.argv[3:])]
    if source.endswith(".xml"):
        text = translate_metainfo(source, catalogs)
    else:
        text = translate_desktop(pathlib.Path(source).read_text(encoding="utf-8"), catalogs)
    pathlib.Path(target).write_text(text, encoding="utf-8")


main()
