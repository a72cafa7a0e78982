"""The desktop program driven as a user drives it, through the accessibility tree.

A Desktop is a private session inside the box stack's network namespace: an Xvfb
display, a D-Bus session bus, the accessibility bus on it, and a home of its own with
a zorvane.ini that points at the stack. Programs started on it are found in the
AT-SPI tree by their process id; their windows by title, their controls by accessible
name (what the window shows, or the role word of a control without text).

libatspi binds to the first bus it meets, so one process has one Desktop; each test
gets a fresh home (new_home) and ends every program it started (end_programs).
DesktopTest does all of that for a unittest class."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from box import REPO, Box

BIN = os.environ.get("ZV_BIN") or os.path.join(REPO, "build", "bin")
PROGRAM = os.path.join(BIN, "zorvane")
SKIPPED = 77
SETTLE = 20.0  # seconds a window or a state gets before a wait fails
POLL = 0.05
# A login paces itself (about 8 s through the cloud, 10 s on the LAN).
LOGIN_TIME = 60.0

LOGIN_TITLE = "泽瓦管家登录"
MAIN_TITLE = "泽瓦管家"  # also the binding dialog's, the close question's, a message's


# X keysyms of the keys the stories press.
_KEYSYMS = {"space": 0x20, "Right": 0xFF53, "Return": 0xFF0D}


class Timeout(AssertionError):
    pass


def wait_until(condition, timeout=SETTLE, what="the condition"):
    """Polls condition() until it returns something true, which is returned; fails with
    `what` when the deadline passes. Accessibility events are dispatched between polls."""
    deadline = time.monotonic() + timeout
    while True:
        _pump_events()
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Timeout("%s did not happen within %.0f s" % (what, timeout))
        time.sleep(POLL)


def _pump_events():
    if "pyatspi" not in sys.modules:
        return
    from gi.repository import GLib

    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def _atspi():
    """pyatspi, imported only once the session's buses are in the environment."""
    import pyatspi

    return pyatspi


def _role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def _name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def _showing(node):
    pyatspi = _atspi()
    try:
        states = node.getState()
        return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)
    except Exception:
        return False


def _descendants(node):
    """Depth first, the node itself first; nodes that vanish while walking are skipped."""
    stack = [node]
    while stack:
        current = stack.pop()
        yield current
        try:
            children = [current.getChildAtIndex(i) for i in range(current.childCount)]
        except Exception:
            continue
        stack.extend(child for child in reversed(children) if child is not None)


class Control:
    """One accessible object: a window, a button, an edit, a line of text."""

    def __init__(self, node):
        self.node = node

    @property
    def name(self):
        return _name(self.node)

    @property
    def role(self):
        return _role(self.node)

    def showing(self):
        return _showing(self.node)

    def enabled(self):
        try:
            return self.node.getState().contains(_atspi().STATE_ENABLED)
        except Exception:
            return False

    def checked(self):
        pyatspi = _atspi()
        states = self.node.getState()
        return states.contains(pyatspi.STATE_CHECKED) or states.contains(pyatspi.STATE_PRESSED)

    def text(self):
        """What the control shows: an edit's text, a named line's text (its description,
        see ui/skin/line_accessibility.h), else its name."""
        try:
            return self.node.queryText().getText(0, -1)
        except NotImplementedError:
            return self.node.description or self.name

    def rectangle(self):
        """(x, y, width, height) on the screen."""
        extents = self.node.queryComponent().getExtents(_atspi().DESKTOP_COORDS)
        return extents.x, extents.y, extents.width, extents.height

    def find(self, name, role=None):
        """The first descendant called `name` (and of `role`, a role name such as
        "push button"), a showing one before a hidden one; None when there is none."""
        hidden = None
        # A menu item's mnemonic marker is not part of its accessible name.
        names = (name, name.replace("&", ""))
        for node in _descendants(self.node):
            if node is self.node or _name(node) not in names or (role and _role(node) != role):
                continue
            if _showing(node):
                return Control(node)
            hidden = hidden or Control(node)
        return hidden

    def wait_for(self, name, role=None, timeout=SETTLE):
        """The showing control called `name`, once there is one."""

        def shown():
            control = self.find(name, role)
            return control if control and control.showing() else None

        return wait_until(shown, timeout, "a showing %r in %r" % (name, self.name))

    def wait_gone(self, timeout=SETTLE):
        """Returns once this control (a window that was closed) no longer shows."""
        wait_until(lambda: not self.showing(), timeout, "the closing of %r" % self.name)

    def press(self):
        """The control's first action (a button's press, a toggle's toggle, a menu
        item's click); a mouse click at its centre when it has no action."""
        try:
            action = self.node.queryAction()
        except NotImplementedError:
            action = None
        if action is not None and action.nActions > 0:
            names = [action.getName(i) for i in range(action.nActions)]
            for wanted in ("press", "click", "toggle", "activate", "select"):
                for i, found in enumerate(names):
                    if found.lower() == wanted:
                        action.doAction(i)
                        return
            action.doAction(0)
            return
        self.mouse_click()

    def mouse_click(self):
        x, y, width, height = self.rectangle()
        _atspi().Registry.generateMouseEvent(x + width // 2, y + height // 2, "b1c")

    def select(self):
        """Selects this item in its list, as a click on the line does."""
        parent = self.node.parent
        try:
            selection = parent.querySelection()
        except NotImplementedError:
            selection = None
        if selection is not None and selection.selectChild(self.node.getIndexInParent()):
            return
        self.mouse_click()

    def key(self, *names):
        """Presses and releases each key ("space", "Right", "Return") on the keyboard,
        which the window showing this control holds."""
        for name in names:
            _atspi().Registry.generateKeyboardEvent(_KEYSYMS[name], None, _atspi().KEY_SYM)

    def focused(self):
        try:
            return self.node.getState().contains(_atspi().STATE_FOCUSED)
        except Exception:
            return False

    def type(self, text):
        """Replaces the control's text after a click into it, as a user comes to a box
        (an edit showing a hint clears it then)."""
        self.mouse_click()
        wait_until(self.focused, SETTLE, "the focus in %r" % self.name)
        self.node.queryEditableText().setTextContents(text)

    # Shorthands on a named descendant.
    def click(self, name, role=None):
        self.wait_for(name, role).press()

    def type_into(self, name, text):
        self.wait_for(name).type(text)

    def text_of(self, name):
        control = self.find(name)
        if control is None:
            raise AssertionError("no %r in %r" % (name, self.name))
        return control.text()

    def is_showing(self, name):
        control = self.find(name)
        return control is not None and control.showing()


class Popups:
    """Popup menus as they open: Qt leaves them out of its application's windows, so
    they are caught by the event that shows them."""

    ROLES = ("popup menu", "menu", "window", "tool tip")

    def __init__(self):
        self.seen = []
        _atspi().Registry.registerEventListener(self._shown, "object:state-changed:showing")

    def _shown(self, event):
        try:
            if event.detail1 and _role(event.source) in self.ROLES:
                self.seen.append(event.source)
        except Exception:
            pass

    def showing(self, pid):
        self.seen = [node for node in self.seen if _showing(node)]
        found = []
        for node in self.seen:
            try:
                if node.get_process_id() == pid:
                    found.append(Control(node))
            except Exception:
                continue
        return found


class Program:
    """One start of the desktop program."""

    def __init__(self, process, popups):
        self.process = process
        self.pid = process.pid
        self.popups = popups

    def ended(self):
        return self.process.poll() is not None

    def wait_for_exit(self, timeout=SETTLE):
        """Its exit code once it ended (negative: the signal that ended it)."""
        wait_until(self.ended, timeout, "the end of zorvane (pid %d)" % self.pid)
        return self.process.returncode

    def end(self):
        if self.ended():
            return
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()

    def has_loaded(self, library):
        """Whether a library whose file name begins with `library` is mapped in it."""
        with open("/proc/%d/maps" % self.pid) as maps:
            return any(os.path.basename(line.split()[-1]).startswith(library)
                       for line in maps if "/" in line)

    def application(self):
        desktop = _atspi().Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    return app
            except Exception:
                continue
        return None

    def windows(self):
        """Its showing top-level windows (dialogs, frames, popup menus), popups first."""
        app = self.application()
        if app is None:
            return []
        found = self.popups.showing(self.pid)
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and _showing(window):
                found.append(Control(window))
        return found

    def window(self, title, containing=None):
        """The showing window called `title` (any title when None) that shows
        `containing`; None if there is none."""
        for window in self.windows():
            if title is not None and window.name != title:
                continue
            if containing is None or window.is_showing(containing):
                return window
        return None

    def wait_for_window(self, title, containing=None, timeout=SETTLE):
        what = "the window %r%s" % (title, " with %r" % containing if containing else "")
        return wait_until(lambda: self.alive() and self.window(title, containing), timeout, what)

    def alive(self):
        """True while it runs; a wait on a window of an ended program fails at once."""
        if self.ended():
            raise AssertionError("zorvane (pid %d) ended with code %d" % (self.pid, self.process.returncode))
        return True

    def is_showing(self, title, containing=None):
        return self.window(title, containing) is not None

    def find(self, name, role=None):
        """A control called `name` in any showing window of the program (a popup menu's
        items live in a window of their own)."""
        for window in self.windows():
            control = window.find(name, role)
            if control is not None and control.showing():
                return control
        return None

    def click(self, name, role=None):
        wait_until(lambda: self.alive() and self.find(name, role), SETTLE,
                   "a showing %r" % name).press()


class Desktop:
    """The private display, buses and home that programs run in."""

    def __init__(self, box):
        self.box = box
        self.folder = tempfile.mkdtemp(prefix="zorvane-e2e.")
        self.started = []  # helper processes, each the leader of its process group
        self.programs = []
        self.env = {}
        self.popups = None
        self.home = None
        self.settings_path = None

    # --- the session
    def start(self):
        run = os.path.join(self.folder, "run")
        os.mkdir(run, 0o700)
        # The helpers' own files (the accessibility bus's socket) stay in the folder.
        self.env.update({"HOME": self.folder, "XDG_RUNTIME_DIR": run})
        try:
            self._start_display()
            self._start_buses()
        except BaseException:
            self.close()
            raise
        os.environ.update(self.env)
        import gi

        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi

        # Every reading asks the program: a cached name or state would go stale between
        # the events nobody dispatches while a test acts.
        _atspi().Registry.getDesktop(0).set_cache_mask(Atspi.Cache.NONE)
        self.popups = Popups()

    def _spawn(self, args, env=None, **options):
        try:
            process = subprocess.Popen(
                args, env=env or self._base_env(), start_new_session=True,
                stdin=subprocess.DEVNULL, **options
            )
        finally:
            for stream in ("stdout", "stderr"):
                if isinstance(options.get(stream), int) and options[stream] >= 0:
                    os.close(options[stream])
        self.started.append(process)
        return process

    def _log(self, name):
        """A descriptor of the helper's log file (O_APPEND); the child keeps its copy."""
        return os.open(os.path.join(self.folder, name + ".log"),
                       os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)

    def _base_env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "AT_SPI_"))}
        env.update(self.env)
        return env

    def _start_display(self):
        read_end, write_end = os.pipe()
        self._spawn(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
             "1280x900x24", "-auth", os.path.join(self.folder, "no-xauth")],
            pass_fds=(write_end,), stdout=self._log("xvfb"), stderr=subprocess.STDOUT,
        )
        os.close(write_end)
        with os.fdopen(read_end) as answer:
            number = answer.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start (see %s/xvfb.log)" % self.folder)
        self.env["DISPLAY"] = ":" + number

    def _start_buses(self):
        bus = self._spawn(
            ["dbus-daemon", "--session", "--nofork", "--print-address"],
            stdout=subprocess.PIPE, stderr=self._log("dbus"),
        )
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("the session bus did not start (see %s/dbus.log)" % self.folder)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self._spawn(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            stdout=self._log("a11y"), stderr=subprocess.STDOUT,
        )
        query = ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"]

        def a11y_address():
            done = subprocess.run(query, env=self._base_env(), capture_output=True, text=True)
            return done.stdout.strip() if done.returncode == 0 else None

        # For this process's libatspi; the program finds the bus through org.a11y.Bus
        # (see launch).
        self.env["AT_SPI_BUS_ADDRESS"] = wait_until(a11y_address, SETTLE, "the accessibility bus")
        # Started here rather than by the bus on the first request, which that request
        # does not always live through.
        self._spawn(["/usr/libexec/at-spi2-registryd"], stdout=self._log("registry"),
                    stderr=subprocess.STDOUT)
        owner = ["dbus-send", "--bus=" + self.env["AT_SPI_BUS_ADDRESS"], "--print-reply=literal",
                 "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.atspi.Registry"]
        wait_until(
            lambda: "true" in subprocess.run(owner, capture_output=True, text=True).stdout,
            SETTLE, "the accessibility registry",
        )

    def close(self):
        """Ends every program and helper it started, and removes its folder."""
        self.end_programs()
        for process in reversed(self.started):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for process in reversed(self.started):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            if process.stdout:
                process.stdout.close()
        self.started = []
        shutil.rmtree(self.folder, ignore_errors=True)

    # --- the user's home
    def new_home(self, **settings):
        """A fresh home, XDG folders and zorvane.ini; `settings` change the ini's values
        (section_key=value, e.g. cloud_port=1)."""
        self.home = tempfile.mkdtemp(prefix="home.", dir=self.folder)
        for folder in ("data", "config", "run"):
            os.mkdir(os.path.join(self.home, folder), 0o700)
        self.settings_path = os.path.join(self.home, "zorvane.ini")
        self.write_settings(**settings)
        self.env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
            "ZORVANE_SETTINGS": self.settings_path,
        })

    def write_settings(self, **changes):
        demo = "bob"
        values = {
            "cloud": {"host": "127.0.0.1", "port": self.box.cloud_port},
            "web": {"host": "127.0.0.1"},
            "credential": {"key": self.box.credential_key},
            "demo": {"user": demo, "password": self.box.password_of(demo) or ""},
            "backup": {"scan_pause_ms": 0, "upload_pause_ms": 0},
            "binding": {"step_ms": 0, "settle_ms": 0},
            "discovery": {"interface": "zv0"},
        }
        for key, value in changes.items():
            section, _, name = key.partition("_")
            values.setdefault(section, {})[name] = value
        with open(self.settings_path, "w", encoding="utf-8") as ini:
            for section, entries in values.items():
                ini.write("[%s]\n" % section)
                for name, value in entries.items():
                    ini.write("%s = %s\n" % (name, value))

    def data_folder(self):
        return os.path.join(self.home, "data", "zorvane")

    # --- programs
    def launch(self, *args, program=PROGRAM):
        """Starts the program with `args` in this session; its output goes to
        home/zorvane-N.log."""
        env = self._base_env()
        # Qt given the bus's address directly never announces itself on it.
        del env["AT_SPI_BUS_ADDRESS"]
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_ACCESSIBILITY": "1",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        output = os.path.join(self.home, "zorvane-%d.log" % (len(self.programs) + 1))
        with open(output, "wb") as log:
            process = subprocess.Popen(
                [program, *args], env=env, cwd=self.home, start_new_session=True,
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
            )
        started = Program(process, self.popups)
        self.programs.append(started)
        return started

    def end_programs(self):
        for program in self.programs:
            program.end()
        self.programs = []

    def grab(self, control, path):
        """A PNG of what the screen shows under `control`'s rectangle."""
        x, y, width, height = control.rectangle()
        subprocess.run(
            ["import", "-display", self.env["DISPLAY"], "-window", "root",
             "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage", path],
            check=True, env=self._base_env(),
        )


class DesktopTest(unittest.TestCase):
    """A test class with one Desktop for its tests; each test starts in a fresh home
    with the stack's initial state, and its programs end with it."""

    desktop = None
    box = None

    @classmethod
    def setUpClass(cls):
        cls.box = Box.attach()
        if cls.box is None:
            raise unittest.SkipTest("no box stack is up")
        cls.desktop = Desktop(cls.box)
        cls.desktop.start()

    @classmethod
    def tearDownClass(cls):
        if cls.desktop is not None:
            cls.desktop.close()

    def setUp(self):
        self.box.reset()
        self.desktop.new_home()
        # Runs last: the stack is left as the story found it, for whatever test comes next.
        self.addCleanup(self.box.reset)
        self.addCleanup(self.desktop.end_programs)

    def launch(self, *args):
        return self.desktop.launch(*args)

    def log_in(self, zorvane, user=None, password=None):
        """Types the account (the stack's first owner by default) into the login dialog,
        presses 登录 and returns the main window once it shows."""
        login = zorvane.wait_for_window(LOGIN_TITLE)
        login.type_into("Username", user or self.box.user)
        login.type_into("Password", password or self.box.password)
        login.click("登录")
        return self.main_window(zorvane)

    def main_window(self, zorvane):
        return zorvane.wait_for_window(MAIN_TITLE, containing="菜单", timeout=LOGIN_TIME)


def main():
    """unittest.main for one story file: exits 77 when no stack runs in this
    namespace (ctest counts that as skipped)."""
    if Box.attach() is None:
        print("no box stack is up: run under scripts/netns-run with the stack", file=sys.stderr)
        sys.exit(SKIPPED)
    unittest.main(verbosity=2, warnings="ignore")  # pyatspi's own deprecations
