#!/usr/bin/python3
# What a screen reader finds of the running program through the accessibility bus
# (AT-SPI): used by test_screen_reader.sh. Names and texts are printed with a line
# break as \n.
#
#   screen_reader.py window <name>   the program's top-level window with that name,
#                                    once it shows (up to 30 s): "<role> <name>",
#                                    then each label ("label <name>", and " | <text>"
#                                    where it has a text interface) and each
#                                    push button ("push button <name>") in it
#   screen_reader.py press <name>    presses the push button with that name in the
#                                    program's windows through its action
import sys
import time

import pyatspi

PROGRAM = "Project1"


def shown(text):
    return text.replace("\r", "\\r").replace("\n", "\\n")


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == PROGRAM:
            return app
    return None


def top_level(name, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        app = program()
        if app is not None:
            for window in app:
                if window is not None and window.name == name and \
                        window.getState().contains(pyatspi.STATE_SHOWING):
                    return window
        time.sleep(0.2)
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def describe(window):
    lines = ["%s %s" % (window.getRoleName(), shown(window.name))]
    for node in descendants(window):
        role = node.getRole()
        if role == pyatspi.ROLE_LABEL:
            line = "label %s" % shown(node.name)
            try:
                line += " | %s" % shown(node.queryText().getText(0, -1))
            except NotImplementedError:
                pass  # a label without a text interface
            lines.append(line)
        elif role == pyatspi.ROLE_PUSH_BUTTON:
            lines.append("push button %s" % shown(node.name))
    return lines


def press(name):
    app = program()
    for node in descendants(app) if app is not None else ():
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
            action = node.queryAction()
            for i in range(action.nActions):
                if action.getName(i) == "Press":
                    return action.doAction(i)
            return False
    return False


def main(argv):
    if len(argv) != 3:
        return 2
    if argv[1] == "window":
        window = top_level(argv[2])
        if window is None:
            print("no window %r" % argv[2], file=sys.stderr)
            return 1
        print("\n".join(describe(window)))
        return 0
    if argv[1] == "press":
        return 0 if press(argv[2]) else 1
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
