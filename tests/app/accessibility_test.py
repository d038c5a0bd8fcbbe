#!/usr/bin/python3
"""The main window as a screen reader sees it over AT-SPI.

Starts the real program on the accessibility bus that with-accessibility-bus.sh set up, reads its
tree with pyatspi, and presses its buttons through their AT-SPI actions, as an assistive tool
does. Every check runs even when an earlier one failed; the exit status is 1 if any failed.
Waits are bounded polls of the tree, never fixed sleeps.

Usage: with-accessibility-bus.sh accessibility_test.py PATH/TO/caromel
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# Generous, for a program under AddressSanitizer on a loaded machine; the whole run stays within
# RUN_SECONDS, below the test's time-out, so that even a run of failures ends and cleans up.
WAIT_SECONDS = 30.0
RUN_SECONDS = 90.0
POLL_SECONDS = 0.05
RUN_DEADLINE = time.monotonic() + RUN_SECONDS

BUTTONS = ("New Simulation", "Show Trace", "Set Speed...")
# Qt 6.4's AT-SPI bridge maps no role and no state to "toggle button": a checkable button stays a
# push button there, and only its checked state tells it apart. A later Qt may say toggle button.
TOGGLE_ROLES = ("toggle button", "push button")


class CheckFailed(Exception):
    pass


def pump_events():
    """Delivers the AT-SPI events that have arrived (state changes heard by our listener)."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, probe):
    """Polls probe() until it returns something true and returns that; fails after the bound."""
    deadline = min(time.monotonic() + WAIT_SECONDS, RUN_DEADLINE)
    while True:
        pump_events()
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CheckFailed(f"gave up waiting for {what}")
        time.sleep(POLL_SECONDS)


def fresh(node):
    """The node with anything libatspi cached about it dropped, so that reads are current."""
    node.clearCache()
    return node


def descendants(node):
    for child in fresh(node):
        if child is None:
            continue
        yield child
        yield from descendants(child)


def states(node):
    return {pyatspi.stateToString(s) for s in fresh(node).getState().getStates()}


def press(node):
    """Runs the node's "Press" action, as a screen reader's activate command does."""
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        raise CheckFailed(f"{node.name!r} offers no Press action, only {names}")
    if not action.doAction(names.index("Press")):
        raise CheckFailed(f"the Press action of {node.name!r} reported failure")


class Window:
    """The running program's accessible tree."""

    def __init__(self, program, heard):
        self.heard = heard  # the checked-state changes announced so far
        self.process = subprocess.Popen([program])
        self.app = wait_for("the program on the accessibility bus", self._find_app)

    def _find_app(self):
        if self.process.poll() is not None:
            raise CheckFailed(f"the program exited with status {self.process.returncode}")
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def find(self, predicate):
        return next((n for n in descendants(self.app) if predicate(n)), None)

    def button(self, name):
        return wait_for(f"the button {name!r}", lambda: self.find(lambda n: n.name == name))

    def readout(self):
        """The readout's text: the label at the top left that starts "speed" or "step"."""
        label = self.find(lambda n: n.getRoleName() == "label"
                          and n.name.startswith(("speed ", "step ")))
        return label.name if label is not None else ""

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def check_buttons_are_named_push_buttons(window):
    for name in BUTTONS:
        node = window.button(name)
        role = node.getRoleName()
        expected = TOGGLE_ROLES if name == "Show Trace" else ("push button",)
        if role not in expected:
            raise CheckFailed(f"{name!r} has role {role!r}, expected one of {expected}")
        if not {"enabled", "sensitive", "focusable", "showing"} <= states(node):
            raise CheckFailed(f"{name!r} is not an enabled, focusable, showing button: "
                              f"{sorted(states(node))}")


def check_completion_message_hidden_before_a_run(window):
    # The window's side: the message must not reach a screen reader before a replay has reached
    # its end. A hidden label may be absent from the tree or present but neither visible nor
    # showing; both are fine.
    label = window.find(lambda n: n.name == "Simulation complete.")
    if label is not None and {"visible", "showing"} & states(label):
        raise CheckFailed("the completion message is exposed before any run: "
                          f"{sorted(states(label))}")


def check_readout_before_the_first_run(window):
    text = wait_for("the readout", window.readout)
    if not text.startswith("speed 100"):
        raise CheckFailed(f"the readout reads {text!r} before the first run")


def check_show_trace_checked_state_follows_presses(window):
    heard = window.heard
    node = window.button("Show Trace")
    if "checked" not in states(node):
        raise CheckFailed(f"Show Trace starts unchecked: {sorted(states(node))}")
    for expect_checked in (False, True):
        heard.clear()
        press(node)
        wait_for(f"Show Trace {'checked' if expect_checked else 'unchecked'}",
                 lambda: ("checked" in states(node)) == expect_checked)
        # The change is announced, not only there when asked.
        wait_for("the announcement of Show Trace's checked state",
                 lambda: any(e.source == node and e.detail1 == int(expect_checked)
                             for e in heard))


def check_new_simulation_starts_a_run(window):
    press(window.button("New Simulation"))
    wait_for("the readout of a running replay", lambda: window.readout().startswith("step "))


# In order: the completion message and the readout are checked before the first run.
CHECKS = (
    check_buttons_are_named_push_buttons,
    # The window's side: if this one fails, the window exposes its hidden completion message.
    check_completion_message_hidden_before_a_run,
    check_readout_before_the_first_run,
    check_show_trace_checked_state_follows_presses,
    check_new_simulation_starts_a_run,
)


def main(program):
    heard = []
    # Listening from the start gives the program time to learn of the listener before a press.
    pyatspi.Registry.registerEventListener(heard.append, "object:state-changed:checked")
    failures = 0
    window = Window(program, heard)
    try:
        for check in CHECKS:
            name = check.__name__.removeprefix("check_").replace("_", " ")
            try:
                check(window)
                print(f"ok    {name}")
            except (CheckFailed, GLib.Error) as failure:
                failures += 1
                print(f"FAIL  {name}: {failure}")
    finally:
        window.close()
        pyatspi.Registry.deregisterEventListener(heard.append, "object:state-changed:checked")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
