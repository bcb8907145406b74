#!/usr/bin/python3
"""Runs a batch by keyboard while the Orca screen reader listens, and checks what it said.

Run inside a session bus of its own (dbus-run-session) on an X server: starts the bus that
screen readers listen on, then Orca with a debug log (with no speech server to talk to, Orca
writes every utterance there, in full once it ends), then the program with the files given. Tab
reaches Start Converting, Return starts the run, and each file's name must be among the
utterances. Ends with 77, for skipped, where Orca is not installed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import pyatspi
except ImportError:
    pyatspi = None

if pyatspi is None or not shutil.which("orca"):
    print("skipped: Orca is not installed")
    sys.exit(77)

program, samples = sys.argv[1], sys.argv[2]
files = sorted(name for name in os.listdir(samples)
               if name.lower().endswith((".aif", ".aiff", ".aifc")))
work = tempfile.mkdtemp()
log = os.path.join(work, "orca.log")
# Each file takes as long as a file of a few seconds takes, so that each is heard in its turn.
converter = os.path.join(work, "ffmpeg")
with open(converter, "w") as script:
    script.write('#!/bin/sh\nsleep 0.5\nexec %s "$@"\n' % shutil.which("ffmpeg"))
os.chmod(converter, 0o755)


def utterances():
    if not os.path.exists(log):
        return []
    with open(log, errors="replace") as lines:
        return [line.split("SPEECH OUTPUT: ", 1)[1].strip() for line in lines
                if "SPEECH OUTPUT: " in line]


def on_bus(name):
    return any(app is not None and app.name == name for app in pyatspi.Registry.getDesktop(0))


def done(name):
    """Whether the program's window shows a control of the name: the message at the end."""
    def named(node):
        return node is not None and (node.name == name or any(named(child) for child in node))
    return any(app is not None and app.name == "Corvane" and named(app)
               for app in pyatspi.Registry.getDesktop(0))


def wait_for(found, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if found():
            return True
        time.sleep(0.1)
    return False


def key(window, name):
    subprocess.run(["xdotool", "key", "--window", window, name], check=True)
    time.sleep(0.5)


launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
time.sleep(1)
orca = subprocess.Popen(["orca", "--replace", "-u", os.path.join(work, "prefs"),
                         "--debug-file", log],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
corvane = None
try:
    if not wait_for(lambda: on_bus("orca"), 60):
        print("FAIL Orca did not start")
        sys.exit(1)
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                       CORVANE_FFMPEG=converter)
    corvane = subprocess.Popen([program, samples], env=environment)
    window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(corvane.pid), "--name",
                             "^Corvane$"], capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    time.sleep(2)
    for _ in range(3):
        key(window, "Tab")
    key(window, "Return")
    if not wait_for(lambda: done("Done."), 60):
        print("FAIL the run did not end")
    time.sleep(1)
    # Orca writes the rest of its log as it ends.
    orca.terminate()
    try:
        orca.wait(20)
    except subprocess.TimeoutExpired:
        orca.kill()
    said = utterances()
    print("Orca said:")
    for line in said:
        print("    " + line)
    missing = [name for name in files if not any(name in line for line in said)]
    print(("ok   " if not missing else "FAIL ") + "each file's name was said; missing: %s" % missing)
    sys.exit(1 if missing else 0)
finally:
    if corvane:
        corvane.terminate()
        corvane.wait(10)
    if orca.poll() is None:
        orca.kill()
    launcher.terminate()
    shutil.rmtree(work)
