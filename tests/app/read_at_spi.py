#!/usr/bin/python3
"""Reads a running program's accessible objects over AT-SPI, as a screen
reader does: from the accessibility registry, through libatspi (the library
Orca reads with), not through the program's own toolkit.

    read_at_spi.py --check            the registry answers (exit 0) or not (1)
    read_at_spi.py PID                every object of the program with that PID
    read_at_spi.py PID --press PATH   and then runs the press action of the
                                      object at that D-Bus path

Prints one JSON object a line, depth first: the object's D-Bus path, depth,
role, name, description, the names of its labels (the labelled-by relation),
its actions and whether it is showing. Exits 1, with the reason on stderr,
when the registry or the program cannot be reached.
"""

import json
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402  (after require_version)

# get_action_name is marked deprecated in the introspection data, yet it is
# the one call that gives an action's own (not translated) name, "Press".
warnings.filterwarnings("ignore", category=DeprecationWarning)

# How long the program may take to register with the registry once its
# window is up.
REGISTER_SECONDS = 20


def fail(message):
    print("read_at_spi: " + message, file=sys.stderr)
    sys.exit(1)


def application(pid):
    deadline = time.monotonic() + REGISTER_SECONDS
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                return app
        if time.monotonic() > deadline:
            fail(f"no application with process {pid} in the registry")
        time.sleep(0.1)


def labels_of(accessible):
    names = []
    for relation in accessible.get_relation_set() or []:
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            for i in range(relation.get_n_targets()):
                names.append(relation.get_target(i).get_name() or "")
    return names


def actions_of(accessible):
    if "Action" not in accessible.get_interfaces():
        return []
    return [accessible.get_action_name(i) for i in range(accessible.get_n_actions())]


def describe(accessible, depth):
    states = accessible.get_state_set()
    return {
        "path": accessible.path,
        "depth": depth,
        "role": accessible.get_role_name(),
        "name": accessible.get_name() or "",
        "description": accessible.get_description() or "",
        "labelled_by": labels_of(accessible),
        "actions": actions_of(accessible),
        "showing": states.contains(Atspi.StateType.SHOWING),
    }


def walk(accessible, depth, found):
    found.append((accessible, describe(accessible, depth)))
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, found)


def press(found, path):
    for accessible, facts in found:
        if facts["path"] == path:
            if "Press" not in facts["actions"]:
                fail(f"{path} offers no Press action: {facts['actions']}")
            accessible.do_action(facts["actions"].index("Press"))
            return
    fail(f"no object at {path}")


def main(argv):
    try:
        if argv[1:] == ["--check"]:
            Atspi.get_desktop(0).get_child_count()
            return
        if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--press"):
            fail("usage: read_at_spi.py --check | PID [--press PATH]")
        found = []
        walk(application(int(argv[1])), 0, found)
        for _, facts in found:
            print(json.dumps(facts, ensure_ascii=False))
        sys.stdout.flush()
        if len(argv) == 4:
            press(found, argv[3])
    except GLib.Error as error:
        fail(f"AT-SPI: {error.message}")


if __name__ == "__main__":
    main(sys.argv)
