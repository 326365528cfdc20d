#!/usr/bin/env python3
"""Fails when a text the user may see is built from a string literal in
forms/ or app/ without going through Qt's translation (tr(),
QCoreApplication::translate, QT_TR_NOOP). Texts that are not for translation
(object names, resource paths, file patterns, logged diagnostics) are told
apart by the rules below and by scripts/untranslated.txt.
    scripts/check-tr.py [SOURCE_DIR]
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)

# Every way these sources make a QString or text bytes from a literal.
LITERAL = re.compile(
    r'(?:QStringLiteral|QLatin1StringView|QLatin1String|QString::fromLatin1|QString::fromUtf8|'
    r'QByteArrayLiteral)\(\s*"((?:[^"\\]|\\.)*)"|\bu"((?:[^"\\]|\\.)*)"_s')
# Names, not words: "btnClose", "Label3", "MainForm" (a capital or digit inside).
IDENTIFIER = re.compile(r'^[A-Za-z][a-z]*[A-Z0-9][A-Za-z0-9_]*$')
# Resource paths, file patterns and suffixes, line ends.
TECHNICAL = re.compile(r'^(:/.*|\*\..*|[*.;a-z0-9]*\*[*.;a-z0-9]*|\\r\\n|\\n)$')


def allowlist():
    rules = []
    for line in (root / 'scripts' / 'untranslated.txt').read_text().splitlines():
        line = line.split('#', 1)[0].strip()
        if line:
            path, pattern = line.split(None, 1)
            rules.append((path, re.compile(pattern)))
    return rules


def main():
    rules = allowlist()
    used = set()
    escaped = []
    for folder in ('forms', 'app'):
        for source in sorted((root / folder).glob('*.[ch]*')):
            relative = source.relative_to(root).as_posix()
            for number, line in enumerate(source.read_text().splitlines(), 1):
                if 'setObjectName(' in line:
                    continue
                for match in LITERAL.finditer(line):
                    text = match.group(1) if match.group(1) is not None else match.group(2)
                    if not re.search('[A-Za-z]', text) or IDENTIFIER.match(text) or \
                            TECHNICAL.match(text):
                        continue
                    hits = [i for i, (path, pattern) in enumerate(rules)
                            if path == relative and pattern.search(text)]
                    if hits:
                        used.update(hits)
                        continue
                    escaped.append(f'{relative}:{number}: "{text}" is not translated')
    for i, (path, pattern) in enumerate(rules):
        if i not in used:
            escaped.append(f'scripts/untranslated.txt: {path} {pattern.pattern} matches nothing')
    for message in escaped:
        print(message)
    print(f'{0 if escaped else 1} passed, {1 if escaped else 0} failed: '
          f'{len(escaped)} untranslated texts in forms/ and app/')
    return 1 if escaped else 0


sys.exit(main())
