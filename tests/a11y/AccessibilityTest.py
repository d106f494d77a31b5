#!/usr/bin/python3
"""The accessible tree of the real program, read and driven as the Linux screen reader does.

Starts, in a temporary folder that is removed afterwards, a private Xvfb, a session bus, the
accessibility bus launcher and the registry (Debian's at-spi2-core), then the program. The
checks run with pyatspi in child processes (each a fresh client, as a screen reader started
anew would be):
  tree     the roles, names, descriptions, relations, states, values and texts
  drive    the actions and value changes, the events they send and the new values
then the registry is killed and started again (the program must register again), and the bus is
killed (the program must go on, idle).

  AccessibilityTest.py PROGRAM
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PYTHON = "/usr/bin/python3"    # Debian's, which sees python3-pyatspi
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRY = "/usr/libexec/at-spi2-registryd"


def wait_until(what, condition, timeout=10.0, interval=0.02):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(interval)
    raise AssertionError("timed out waiting for " + what)


class Session:
    """The private desktop: X server, session bus, accessibility bus, registry."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tuvelka-a11y-")
        self.processes = []
        runtime = os.path.join(self.folder, "run")
        os.mkdir(runtime, 0o700)
        self.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.folder,    # nothing may reach the user's own configuration
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "XDG_CACHE_HOME": os.path.join(self.folder, "cache"),
            "XDG_DATA_HOME": os.path.join(self.folder, "data"),
            "GSETTINGS_BACKEND": "memory",
            "LANG": "C.UTF-8",
        }
        # A sanitizer build's settings (the suppressions of the libraries' own leaks) still hold.
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]

    def spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env, start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def start(self):
        self.start_x()
        self.start_buses()

    def start_x(self):
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                   pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            self.env["DISPLAY"] = ":" + display.readline().strip()

    def start_buses(self):
        # Its socket in the session's folder: the session configuration's /tmp would keep it after the kill.
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                          "--address=unix:dir=" + self.env["XDG_RUNTIME_DIR"]], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

        # The bus it starts may start a registry of its own when a program calls on it first.
        self.launcher = self.spawn([LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until("the accessibility bus on the root window", lambda: self.root_bus_address() != "")
        self.address = self.root_bus_address()
        self.start_registry()

    def root_bus_address(self):
        result = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], env=self.env, capture_output=True, text=True)
        line = result.stdout.strip()
        return line.split('"')[1] if '"' in line else ""

    def bus_answers(self):
        return subprocess.run(["dbus-send", "--bus=" + self.address, "--print-reply", "--dest=org.freedesktop.DBus",
                               "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"], env=self.env,
                              capture_output=True).returncode == 0

    def has_owner(self, name):
        result = subprocess.run(["dbus-send", "--bus=" + self.address, "--print-reply=literal", "--dest=org.freedesktop.DBus",
                                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                                env=self.env, capture_output=True, text=True)
        return "true" in result.stdout

    def owner_pid(self, name):
        result = subprocess.run(["dbus-send", "--bus=" + self.address, "--print-reply=literal", "--dest=org.freedesktop.DBus",
                                 "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                 "string:" + name], env=self.env, capture_output=True, text=True)
        return int(result.stdout.split()[-1]) if result.returncode == 0 else 0

    def kill_registry(self):
        """Kills whichever registry owns the name (ours, or one the bus started for a caller)."""
        owner = self.owner_pid("org.a11y.atspi.Registry")
        assert owner > 0, "no registry to kill"
        os.kill(owner, signal.SIGKILL)
        self.registry.wait() if self.registry.pid == owner else None
        wait_until("the registry to go", lambda: not self.has_owner("org.a11y.atspi.Registry"))
        return owner

    def start_registry(self):
        self.registry = self.spawn([REGISTRY, "--use-gnome-session=false"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        wait_until("the registry", lambda: self.has_owner("org.a11y.atspi.Registry"))

    def kill(self, process):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()

    def check(self, phase, *arguments):
        """Runs one phase of the checks in a fresh pyatspi client."""
        result = subprocess.run([PYTHON, os.path.abspath(__file__), "--check", phase, *arguments], env=self.env,
                                capture_output=True, text=True, timeout=60)
        sys.stdout.write(result.stdout)
        if result.returncode != 0:
            sys.stderr.write(result.stderr)
            raise AssertionError("check '%s' failed" % phase)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                self.kill(process)
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def context_switches(pid):
    total = 0
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total


def mapped_window(session):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Painoindeksi"], env=session.env,
                          capture_output=True).returncode == 0


def loads_module(session, program, extra_env=None):
    """Starts the program, waits for its window and a moment more, and tells whether it mapped
    the accessibility module."""
    env = dict(session.env, **(extra_env or {}))
    process = subprocess.Popen([program], env=env, stderr=subprocess.DEVNULL)
    try:
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Painoindeksi"], env=session.env,
                       capture_output=True, timeout=10)
        time.sleep(0.3)
        with open("/proc/%d/maps" % process.pid) as maps:
            return "libtuvelka-atspi" in maps.read()
    finally:
        process.kill()
        process.wait()


def run(program):
    session = Session()
    try:
        # No accessibility bus on the screen: nothing of the back end is loaded.
        session.start_x()
        assert not loads_module(session, program), "the module was loaded with no accessibility bus"
        early = session.spawn([program], stderr=subprocess.DEVNULL)
        wait_until("the early program's window", lambda: mapped_window(session))
        # A bus started later is noticed, and the program registers with it.
        session.start_buses()
        session.check("listed", str(early.pid))
        session.kill(early)
        # The bus exists but the user turned the bridge off, as for other toolkits.
        assert not loads_module(session, program, {"NO_AT_BRIDGE": "1"}), "NO_AT_BRIDGE=1 did not keep the module out"

        tuvelka = session.spawn([program], stderr=subprocess.PIPE, text=True)
        pid = str(tuvelka.pid)
        session.check("listed", pid)
        # The component layer reports the version the program itself gives.
        version = subprocess.run([program, "--version"], capture_output=True, text=True, check=True).stdout.split()[-1]
        session.check("tree", pid, version)
        session.check("keys", pid)
        session.check("drive", pid)

        # Served, but with nothing asked of it, the program sleeps (the slider has the focus now,
        # so no caret blinks either).
        time.sleep(0.3)
        before = context_switches(tuvelka.pid)
        time.sleep(1.0)
        woken = context_switches(tuvelka.pid) - before
        print("wake-ups in 1 s idle with the bus:", woken)
        assert woken == 0, "the program woke %d times in 1 s with nothing to do" % woken

        # The registry restarts: the program must register with the new one.
        old_registry = session.kill_registry()
        session.start_registry()
        assert session.owner_pid("org.a11y.atspi.Registry") not in (0, old_registry)
        session.check("listed", pid)

        # The bus goes away: the program goes on and sleeps (no busy loop on the dead connection).
        session.kill(session.launcher)
        wait_until("the accessibility bus to go", lambda: not session.bus_answers(), timeout=5)
        time.sleep(0.5)
        assert tuvelka.poll() is None, "the program ended with the bus"
        before = context_switches(tuvelka.pid)
        time.sleep(1.0)
        woken = context_switches(tuvelka.pid) - before
        print("wake-ups in 1 s idle after the bus went away:", woken)
        assert woken == 0, "the program woke %d times in 1 s with nothing to do" % woken

        tuvelka.send_signal(signal.SIGTERM)
        code = tuvelka.wait(timeout=10)
        errors = tuvelka.stderr.read()
        assert code == 0, "the program ended with %d: %s" % (code, errors)
        assert errors == "", "the program wrote to standard error: " + errors
        print("ok")
    finally:
        session.close()


# ---- the checks, in the pyatspi client

def checks(phase, arguments):
    import pyatspi
    from gi.repository import GLib

    pid = int(arguments[0])

    def find_application(timeout=10.0):
        found = []

        def listed():
            desktop = pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                app = desktop.getChildAtIndex(index)
                if app is not None and app.name == "Tuvelka" and app.get_process_id() == pid:
                    found.append(app)
                    return True
            return False
        wait_until("Tuvelka among the accessible applications", listed, timeout)
        return found[0]

    def states(obj):
        return {pyatspi.stateToString(s) for s in obj.getState().getStates()}

    def describe(obj, depth=0):
        yield depth, obj
        for child in obj:
            yield from describe(child, depth + 1)

    def by_role_and_name(app, role, name):
        for _, obj in describe(app):
            if obj.getRoleName() == role and obj.name == name:
                return obj
        raise AssertionError("no %s named %r" % (role, name))

    def relation_targets(obj, kind):
        return [r.getTarget(i) for r in obj.getRelationSet() if r.getRelationType() == kind for i in range(r.getNTargets())]

    def expect(actual, wanted, what):
        if actual != wanted:
            raise AssertionError("%s: %r, wanted %r" % (what, actual, wanted))

    app = find_application()
    if phase == "listed":
        print("listed:", app.name)
        return

    frame = app.getChildAtIndex(0)
    height = by_role_and_name(app, "spin button", "Pituus (cm)")
    weight = by_role_and_name(app, "spin button", "Paino (kg)")
    slider = by_role_and_name(app, "slider", "Aseta tavoiteltu painoindeksi ja lue ihannepaino yltä:")
    status = [obj for _, obj in describe(app) if obj.getRoleName() == "status bar"][0]
    gauge = [obj for _, obj in describe(app) if obj.description == "painoindeksi"][0]

    if phase == "tree":
        expect(app.getRoleName(), "application", "the application's role")
        expect(app.get_toolkit_name(), "Tuvelka", "the toolkit's name")
        expect(app.get_toolkit_version(), arguments[1], "the toolkit's version")
        expect((frame.getRoleName(), frame.name), ("frame", "Painoindeksi"), "the window")
        expect(app.childCount, 1, "the application's children")
        assert "active" in states(frame), states(frame)
        # Every object once, in the shape of the window; the up-downs are part of the spin buttons.
        roles = sorted(obj.getRoleName() for _, obj in describe(frame))
        expect(roles, sorted(["frame", "label", "label", "label", "panel", "label", "label", "label", "spin button",
                              "spin button", "status bar", "slider"]), "the roles")
        for spin, label, value, low, high in ((height, "Pituus (cm)", 174, 150, 210), (weight, "Paino (kg)", 72, 40, 160)):
            labels = relation_targets(spin, pyatspi.RELATION_LABELLED_BY)
            expect([(l.getRoleName(), l.name) for l in labels], [("label", label)], "what labels the spin button")
            expect(relation_targets(labels[0], pyatspi.RELATION_LABEL_FOR), [spin], "what the label labels")
            v = spin.queryValue()
            expect((v.currentValue, v.minimumValue, v.maximumValue, v.minimumIncrement), (value, low, high, 1),
                   label + " value")
            expect(spin.queryText().getText(0, -1), str(value), label + " text")
            action = spin.queryAction()
            expect([action.getName(i) for i in range(action.nActions)], ["increment", "decrement"], "the actions")
            assert {"focusable", "enabled", "showing", "visible"} <= states(spin), states(spin)
            expect(spin.parent.getRoleName(), "panel", "the spin button's parent")
            expect(spin.parent.getChildAtIndex(spin.getIndexInParent()), spin, "index in parent")
        assert "focused" in states(height), "the first tab stop has the focus: %s" % states(height)
        assert "focused" not in states(weight)
        v = slider.queryValue()
        expect((v.currentValue, v.minimumValue, v.maximumValue, v.minimumIncrement), (20, 20, 25, 1), "slider value")
        assert {"focusable", "horizontal"} <= states(slider), states(slider)
        expect((gauge.getRoleName(), gauge.name), ("label", "24"), "the gauge")
        expect((status.name, status.queryText().getText(0, -1)), ("Normaali paino", "Normaali paino"), "the status bar")
        # Where the screen reader's mouse review looks: the slider is inside the window, at its place.
        frame_box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        slider_box = slider.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        assert frame_box.x <= slider_box.x and slider_box.x + slider_box.width <= frame_box.x + frame_box.width
        expect(slider_box.width, 150, "the slider's width")
        at = frame.queryComponent().getAccessibleAtPoint(slider_box.x + 5, slider_box.y + 5, pyatspi.DESKTOP_COORDS)
        expect(at, slider, "the object under a point of the slider")
        print("tree: ok,", len(roles), "objects")
        return

    if phase == "hang":
        # A keystroke listener that never answers in time, as a hung screen reader.
        def hang(event):
            time.sleep(5)
            return False
        pyatspi.Registry.registerKeystrokeListener(hang, kind=(pyatspi.KEY_PRESSED_EVENT,), mask=pyatspi.allModifiers(),
                                                   synchronous=True, preemptive=True)
        print("ready", flush=True)
        context = GLib.MainContext.default()
        end = time.monotonic() + 15
        while time.monotonic() < end:
            context.iteration(False) or time.sleep(0.005)
        return

    if phase == "keys":
        context = GLib.MainContext.default()
        heard = []

        def on_key(event):
            heard.append((event.type, event.event_string))
            return event.event_string == "Down"    # the screen reader's own command
        pyatspi.Registry.registerKeystrokeListener(on_key, kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                                   mask=pyatspi.allModifiers(), synchronous=True, preemptive=True)

        def key_and_wait(name, condition, what, timeout=5.0):
            subprocess.run(["xdotool", "key", name], check=True)
            end = time.monotonic() + timeout
            while time.monotonic() < end and not condition():
                while context.pending():
                    context.iteration(False)
                time.sleep(0.005)
            if not condition():
                raise AssertionError("%s; keys heard: %r" % (what, heard))

        value = height.queryValue()
        expect(value.currentValue, 174, "the height before the keys")
        # The listener takes Down: the edit never sees it. It lets Up pass: the height steps.
        key_and_wait("Down", lambda: len(heard) >= 2, "the listener heard no Down")
        expect([k for _, k in heard], ["Down", "Down"], "the keys heard")
        expect(value.currentValue, 174, "the height after a consumed Down")
        key_and_wait("Up", lambda: value.currentValue == 175, "Up did not reach the edit")
        pyatspi.Registry.deregisterKeystrokeListener(on_key, kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                                     mask=pyatspi.allModifiers())

        # A hung listener holds a key back no longer than the bounded wait, and the program goes
        # on answering meanwhile.
        hung = subprocess.Popen([PYTHON, os.path.abspath(__file__), "--check", "hang", str(pid)], stdout=subprocess.PIPE,
                                text=True)
        try:
            assert hung.stdout.readline().strip() == "ready", "the hung listener did not start"
            start = time.monotonic()
            key_and_wait("Up", lambda: value.currentValue == 176, "Up was lost behind the hung listener", timeout=4.0)
            held = time.monotonic() - start
            print("keys: a key waited %.0f ms behind a hung listener" % (held * 1000))
            assert held < 1.5, "a hung listener held the key %.1f s" % held
        finally:
            hung.kill()
            hung.wait()
        value.currentValue = 174
        expect(value.currentValue, 174, "the height set back")
        print("keys: ok")
        return

    if phase == "drive":
        events = []
        kinds = ["object:state-changed:focused", "object:property-change:accessible-value",
                 "object:property-change:accessible-name", "object:text-changed", "object:announcement"]
        pyatspi.Registry.registerEventListener(lambda e: events.append((e.type, e.source, e.any_data)), *kinds)
        context = GLib.MainContext.default()

        def pump_until(what, condition, timeout=5.0):
            end = time.monotonic() + timeout
            while time.monotonic() < end:
                while context.pending():
                    context.iteration(False)
                if condition():
                    return
                time.sleep(0.005)
            raise AssertionError("no %s; events seen: %r" % (what, [(t, s.name, d) for t, s, d in events]))

        def seen(kind, source, data=None):
            return lambda: any(t == kind and s == source and (data is None or d == data) for t, s, d in events)

        pump_until("settling", lambda: True, 0.2)

        # The increment action is one click of the upper arrow.
        assert weight.queryAction().doAction(0)
        expect(weight.queryValue().currentValue, 73, "the weight after increment")
        expect(weight.queryText().getText(0, -1), "73", "the weight's text after increment")
        pump_until("value change of the weight", seen("object:property-change:accessible-value", weight))
        pump_until("text change of the weight", seen("object:text-changed:insert", weight, "73"))
        assert weight.queryAction().doAction(1)
        expect(weight.queryValue().currentValue, 72, "the weight after decrement")

        # Setting a value steps toward it, click by click, clamped to the range.
        weight.queryValue().currentValue = 90
        expect(weight.queryValue().currentValue, 90, "the weight set to 90")
        expect(gauge.name, "30", "the index at 174 cm and 90 kg")
        expect(status.name, "Huomattava ylipaino!", "the class at index 30")
        pump_until("the gauge's new name", seen("object:property-change:accessible-name", gauge, "30"))
        pump_until("the status bar's new name", seen("object:property-change:accessible-name", status))
        pump_until("the status bar's new text", seen("object:text-changed:insert", status, "Huomattava ylipaino!"))
        height.queryValue().currentValue = 1000
        expect(height.queryValue().currentValue, 210, "the height set beyond its range")
        height.queryValue().currentValue = 174
        expect(height.queryValue().currentValue, 174, "the height set back")

        # The slider moves as its keys move it: the weight becomes the ideal weight for the target.
        slider.queryValue().currentValue = 22
        expect(slider.queryValue().currentValue, 22, "the slider set to 22")
        expect(weight.queryValue().currentValue, 67, "the ideal weight for 22 at 174 cm")
        expect(gauge.name, "22", "the index after the slider")
        expect(status.name, "Normaali paino", "the class after the slider")
        pump_until("the slider's value change", seen("object:property-change:accessible-value", slider))
        pump_until("the announcement of the new class", seen("object:announcement", status, "Normaali paino"))

        # grabFocus focuses as a click would.
        assert slider.queryComponent().grabFocus()
        pump_until("the slider's focus", seen("object:state-changed:focused", slider))
        assert "focused" in states(slider) and "focused" not in states(height)
        print("drive: ok,", len(events), "events")
        return

    raise SystemExit("unknown phase " + phase)


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "--check":
        checks(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 2:
        run(sys.argv[1])
    else:
        raise SystemExit(__doc__)
