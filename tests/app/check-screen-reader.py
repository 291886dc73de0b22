#!/usr/bin/python3
# Reads the result window's page as a screen reader does, through the desktop's accessibility bus
# (AT-SPI): every word of the page must be there as a link.
# Run under a display and a session bus of its own:
#   xvfb-run -a dbus-run-session -- tests/app/check-screen-reader.py PROBE CLI
# PROBE is build/tests/quenvar_instance_probe, CLI build/bin/quenvar-cli.
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

WORDS = ["alpha", "beta", "gamma", "delta"]


def links_in(node, found, depth=0):
    if node is None or depth > 60:
        return
    try:
        role = node.getRole()
        if role == pyatspi.ROLE_LINK:
            found.append(node.name)
        for child in node:
            links_in(child, found, depth + 1)
    except Exception:
        pass


def main():
    probe, cli = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="quenvar-screen-reader.")
    words = os.path.join(folder, "words.html")
    subprocess.run([cli, "-o", words], input="\n".join(WORDS).encode(), check=True)

    env = dict(os.environ)
    env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", None)
    program = subprocess.Popen([probe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)

    def ask(line):
        program.stdin.write(line.encode() + b"\n")
        program.stdin.flush()
        return program.stdout.readline().decode().strip()

    try:
        if program.stdout.readline().strip() != b"ready":
            sys.exit("FAIL: the program did not start")
        ask("run first")
        if ask("load file://" + words) != "loaded":
            sys.exit("FAIL: the page did not load")
        # The tree reaches the bus after the load, a piece at a time; give it up to 30 s.
        found = []
        for _ in range(60):
            found = []
            for app in pyatspi.Registry.getDesktop(0):
                try:
                    if app.get_process_id() == program.pid:
                        links_in(app, found)
                except Exception:
                    pass
            if sorted(found) == sorted(WORDS):
                break
            time.sleep(0.5)
        if sorted(found) != sorted(WORDS):
            sys.exit("FAIL: the links a screen reader finds: %r" % found)
        print("PASS: %d links read: %s" % (len(found), ", ".join(found)))
        ask("exit")
    finally:
        if program.poll() is None:
            program.kill()
        program.wait()


if __name__ == "__main__":
    main()
