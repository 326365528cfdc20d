#!/usr/bin/python3
# A screen reader's part for bench/a11yfigure.sh: listens to the events a
# screen reader listens to, and every PERIOD seconds reads one cell of the
# kelVR8 window's file list over the accessibility bus, noting how long the
# read took. Prints one line per read ("read MS") until killed.
import sys
import threading
import time

import pyatspi

period = float(sys.argv[1]) if len(sys.argv) > 1 else 0.2
events = 0


def onEvent(event):
    global events
    events += 1


def findTable(node, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE):
            return node
        for i in range(node.childCount):
            found = findTable(node.getChildAtIndex(i), depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def reader():
    table = None
    while True:
        time.sleep(period)
        try:
            if table is None:
                desktop = pyatspi.Registry.getDesktop(0)
                for i in range(desktop.childCount):
                    app = desktop.getChildAtIndex(i)
                    if app is not None and "kelvr8" in (app.name or "").lower():
                        table = findTable(app)
                if table is None:
                    continue
            start = time.monotonic()
            cell = table.queryTable().getAccessibleAt(0, 1)
            text = cell.name if cell is not None else ""
            took = (time.monotonic() - start) * 1000
            print("read %.2f %d %s" % (took, events, text[:8]), flush=True)
        except Exception as error:
            table = None
            print("lost %s" % error, flush=True)


for kind in ("object:state-changed", "object:children-changed", "object:property-change",
             "object:text-changed", "object:active-descendant-changed", "focus:"):
    pyatspi.Registry.registerEventListener(onEvent, kind)
threading.Thread(target=reader, daemon=True).start()
pyatspi.Registry.start()
