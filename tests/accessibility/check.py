#!/usr/bin/python3
"""Looks at the real program over the accessibility bus, as a screen reader does.

Run inside a session bus of its own (dbus-run-session) on an X server: starts the bus that
screen readers listen on, then the program with the files given, and checks that every control
a user can see has a role and a name, that Tab visits them in the window's order, that the
progress bar tells its text and value during a run, and that Enter presses a focused button.
Prints what it saw and ends with 0 when all holds.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_TEXT, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE,
    pyatspi.ROLE_LIST, pyatspi.ROLE_PROGRESS_BAR,
}
# The combo box is named by its choice, as Qt names every combo box.
TAB_ORDER = [
    "AIF File(s)", "Add AIF File(s)", "Add All AIF File(s) In Folder", "Start Converting",
    "Clear List", "Load Sample/Example Files", "Save results to this folder:", "Output folder",
    "Choose the output folder", "combo box", "AIF File(s)",
]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def wait_for(find, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    return None


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Corvane":
            return app
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def focused(app):
    """The control with the focus (a row of the list keeps its own focus mark)."""
    for node in descendants(app):
        if node.getRole() in CONTROL_ROLES and node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
    return None


def seen(node):
    return "combo box" if node.getRole() == pyatspi.ROLE_COMBO_BOX else node.name


def focus_reaches(name, seconds=5):
    """The named control once it has the focus, if it gets it within the seconds given. The
    combo box is named "combo box" here."""
    return wait_for(lambda: (lambda now: now if now is not None and seen(now) == name else None)(
        focused(app)), seconds)


def press(key):
    subprocess.run(["xdotool", "key", "--window", window, key], check=True)
    time.sleep(0.3)


def tab_to(name):
    """Presses Tab and waits for the focus to reach the control expected there; the control it
    is on then. A busy machine moves the focus late, so only the expected control ends the wait:
    what the focus passes on its way is never taken for where it stopped."""
    press("Tab")
    return focus_reaches(name, seconds=10) or focused(app)


program = sys.argv[1]
launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
time.sleep(1)
# Each file takes as long as a file of a few seconds takes: Corvane's own converter is done with
# the short sample files in milliseconds, before anything could be heard of them.
converter_folder = tempfile.mkdtemp()
converter = os.path.join(converter_folder, "ffmpeg")
with open(converter, "w") as script:
    script.write('#!/bin/sh\nsleep 0.3\nexec %s "$@"\n' % shutil.which("ffmpeg"))
os.chmod(converter, 0o755)
environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   CORVANE_FFMPEG=converter)
corvane = subprocess.Popen([program] + sys.argv[2:], env=environment)
try:
    app = wait_for(application)
    check(app is not None, "the program is on the accessibility bus")
    if app is None:
        sys.exit(1)
    window = wait_for(lambda: subprocess.run(
        ["xdotool", "search", "--sync", "--pid", str(corvane.pid), "--name", "^Corvane$"],
        capture_output=True, text=True).stdout.split()[:1])[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)

    # Every control a user can see has a role and a name; the unseen one is not shown.
    for node in descendants(app):
        if node.getRole() in CONTROL_ROLES and showing(node):
            check(bool(node.name), "%s %r has a name" % (node.getRoleName(), node.name))
    unseen = [node for node in descendants(app)
              if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and not node.name]
    check(all(not showing(node) for node in unseen), "the unseen button is not shown")

    # Tab visits the visible controls in the window's order. The focus reaches the first of them
    # a moment after the window is focused, later on a busy machine.
    visited = [seen(focus_reaches(TAB_ORDER[0], seconds=20) or focused(app))]
    for name in TAB_ORDER[1:]:
        visited.append(seen(tab_to(name)))
    check(visited == TAB_ORDER, "Tab visits %s" % visited)

    table = next(node for node in descendants(app) if node.name == "AIF File(s)")
    check(table.description.startswith("Drag and drop files here. Double-click item to remove it."),
          "the list tells how to use it: %r" % table.description)

    # The progress bar during a run: its text and value change, and a screen reader hears it.
    # The file being converted is its description, which a screen reader says with the value:
    # once for each file, not with every wait message.
    bar = next(node for node in descendants(app) if node.getRole() == pyatspi.ROLE_PROGRESS_BAR)
    files = sorted(name for name in os.listdir(sys.argv[2]) if name.lower().endswith((".aif", ".aiff", ".aifc")))
    heard = []
    described = []

    def listen(event):
        if event.source != bar:
            return
        # The event names the bar; what it says is read from the bar, as a screen reader does.
        if event.type == "object:property-change:accessible-description":
            described.append(bar.description)
        else:
            heard.append((event.type, bar.name, bar.queryValue().currentValue))

    pyatspi.Registry.registerEventListener(
        listen, "object:property-change:accessible-name",
        "object:property-change:accessible-description", "object:value-changed")
    for name in ["Add AIF File(s)", "Add All AIF File(s) In Folder", "Start Converting"]:
        tab_to(name)
    check(focus_reaches("Start Converting"), "Start Converting has the focus")
    press("Return")
    deadline = time.time() + 20
    while time.time() < deadline and not any(n == "Done." for n in
                                              (node.name for node in descendants(app))):
        pyatspi.Registry.pumpQueuedEvents()
        time.sleep(0.05)
    pyatspi.Registry.pumpQueuedEvents()
    names = [name for _, name, _ in heard]
    values = [value for _, _, value in heard]
    check(any(name.startswith("Processing: ") for name in names),
          "the bar's text was heard: %s" % sorted(set(names)))
    check(any(0 < value <= 100 for value in values),
          "the bar's value was heard: %s" % sorted(set(values)))
    # A description is read when its event is handled, by then perhaps the next file's or the
    # cleared one at the end: each event must show a file of the run, and there is one for each
    # file and one for the end.
    check(len(described) == len(files) + 1 and any(described) and
          set(described) <= {""} | {"Processing: " + name for name in files},
          "each file was described once (%d files): %s" % (len(files), described))
    press("Return")
    # Without a window manager nothing gives the window its focus back after the box.
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)

    # Enter presses the focused button: Clear List empties the list.
    rows_before = table.childCount
    focus_reaches("Start Converting")
    check(tab_to("Clear List"), "Clear List has the focus")
    press("KP_Enter")
    check(rows_before > 1 and table.childCount < rows_before,
          "Enter pressed Clear List (%d children, then %d)" % (rows_before, table.childCount))
finally:
    corvane.terminate()
    corvane.wait(10)
    launcher.terminate()
    shutil.rmtree(converter_folder)
print("%d failed" % len(failures))
sys.exit(1 if failures else 0)
