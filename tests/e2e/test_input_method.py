"""The start screen's number boxes under a Japanese input method that is always on, as most
Japanese players type: Mozc in hiragana mode, under ibus and under fcitx5. Digits typed on the
real keyboard go straight into the boxes, Tab moves on, and the game starts with what was typed.

Mozc will not run as root, so when the tests run as root the input method, its D-Bus session
with the accessibility bus and the program run as the user nobody, with a home and a runtime
folder of their own; the program's accessibility tree is then read as that user too. Whatever
that user runs or reads is copied into the session's folder first, so that the cases pass
wherever the sources and the build lie (a clone in /root, say).

The session bus is the session's alone and starts no service by itself: a call to the input
method before it has taken its name fails, instead of starting a second one from the system's
service files. Keys are typed only once the input method has a context for the window that has
the focus."""

import json
import os
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import textwrap

from harness import ARTEFACTS, DEADLINE, PROGRAM, Case, end_process, key, run, type_text, \
    wait_for, within

HERE = os.path.dirname(os.path.abspath(__file__))
NOBODY = 65534
# Typed text reaches a box within this time, or not at all.
AT_ONCE = 3.0

# The session's own bus: its socket in the session's runtime folder, its policy the usual
# session bus's, and no service folders, so that nothing is started on demand.
BUS_CONFIG = """\
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir={runtime}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def _open_to_all(folder):
    """Whether every user may pass through the folder and each folder above it."""
    while True:
        if not os.stat(folder).st_mode & stat.S_IXOTH:
            return False
        if folder == os.path.dirname(folder):
            return True
        folder = os.path.dirname(folder)


class UserSession:
    """A desktop session of its own on the test's X server: a home, a runtime folder, a D-Bus
    session with the accessibility bus, and an input method, all run as nobody when the tests
    run as root. Use as a context manager; everything it started ends with it."""

    def __init__(self, name):
        self.name = name
        self.as_nobody = os.geteuid() == 0
        temporary = tempfile.gettempdir()
        self.folder = tempfile.mkdtemp(prefix="quibbet-user-",
                                       dir=temporary if _open_to_all(temporary) else "/tmp")
        os.chmod(self.folder, 0o755)
        self.home = self._own_folder("home", 0o755)
        self.runtime = self._own_folder("runtime", 0o700)
        self.processes = []
        self.logs = []
        self.env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.home,
                    "XDG_RUNTIME_DIR": self.runtime, "DISPLAY": os.environ["DISPLAY"],
                    "LANG": "C.UTF-8", "GSETTINGS_BACKEND": "memory"}
        # A sanitizer build's options reach the user's programs as they reach the test's own,
        # with the files they name copied where the user may read them.
        self.env.update({name: self._readable_options(name, value)
                         for name, value in os.environ.items()
                         if name.startswith(("ASAN_", "LSAN_", "UBSAN_"))})
        if os.environ.get("XAUTHORITY"):
            cookie = os.path.join(self.folder, "Xauthority")
            shutil.copyfile(os.environ["XAUTHORITY"], cookie)
            self._give(cookie)
            self.env["XAUTHORITY"] = cookie
        self.probe = self.copy(os.path.join(HERE, "user_probe.py"))

    def copy(self, path, name=None):
        """A copy of the file in the session's folder, which the user may read; its path."""
        copy = os.path.join(self.folder, name or os.path.basename(path))
        shutil.copy(path, copy)
        os.chmod(copy, os.stat(copy).st_mode | stat.S_IROTH)
        return copy

    def _readable_options(self, variable, options):
        """The sanitizer options with each suppressions file they name replaced by a copy."""
        def copied(found):
            copy = self.copy(found.group(2), f"{variable.lower()}.supp")
            return found.group(1) + copy
        return re.sub(r"((?:^|[:,\s])suppressions=)([^:,\s]+)", copied, options)

    def _give(self, path):
        if self.as_nobody:
            os.chown(path, NOBODY, NOBODY)

    def _own_folder(self, name, mode):
        path = os.path.join(self.folder, name)
        os.makedirs(path)
        os.chmod(path, mode)
        self._give(path)
        return path

    def write(self, relative, text):
        """A file in the user's home, theirs."""
        path = os.path.join(self.home, relative)
        folder = os.path.dirname(path)
        os.makedirs(folder, exist_ok=True)
        while folder.startswith(self.home):
            self._give(folder)
            folder = os.path.dirname(folder)
        with open(path, "w") as out:
            out.write(textwrap.dedent(text))
        self._give(path)

    def _user(self):
        return {"user": NOBODY, "group": NOBODY, "extra_groups": []} if self.as_nobody else {}

    def spawn(self, name, command, extra_env=None, stdout=None):
        """Starts a process of the session, in a process group of its own, its output logged."""
        log_path = os.path.join(ARTEFACTS, f"{self.name}.{name}.log")
        log = open(log_path, "w")
        self.logs.append(log_path)
        process = subprocess.Popen(command, env=dict(self.env, **(extra_env or {})),
                                   stdin=subprocess.DEVNULL,
                                   stdout=stdout or log, stderr=log, cwd=self.home,
                                   start_new_session=True, **self._user())
        process.log = log
        self.processes.append(process)
        return process

    def run(self, *command, check=True):
        return subprocess.run(command, env=self.env, capture_output=True, text=True,
                              cwd=self.home, check=check, timeout=within(DEADLINE),
                              **self._user())

    def __enter__(self):
        config = os.path.join(self.folder, "session-bus.conf")
        with open(config, "w") as out:
            out.write(BUS_CONFIG.format(runtime=self.runtime))
        os.chmod(config, 0o644)
        bus = self.spawn("dbus", ["dbus-daemon", "--config-file=" + config, "--nofork",
                                  "--print-address=1"],
                         stdout=subprocess.PIPE)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        self.spawn("a11y", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_for("the user's accessibility bus", lambda: "unix:" in self.run(
            "dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
            "org.a11y.Bus.GetAddress", check=False).stdout)
        return self

    def __exit__(self, *exc):
        # Each process with what it started (Mozc's server, services the bus started).
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            end_process(process)
            process.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def keep_logs(self, keep):
        if not keep:
            for path in self.logs:
                os.remove(path)

    def start_program(self, extra_env, executable=PROGRAM, name="program"):
        """The program, copied with the files it reads into a folder the user may reach, run as
        that user on the session's accessibility bus."""
        folder = os.path.join(self.folder, name)
        os.makedirs(folder)
        beside = os.path.dirname(executable)
        for picture in ("bomb001.jpg", "bomb002.jpg", "Index.htm"):
            if os.path.exists(os.path.join(beside, picture)):
                shutil.copy(os.path.join(beside, picture), folder)
        copy = os.path.join(folder, os.path.basename(executable))
        shutil.copy(executable, copy)
        env = {"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
               "QT_ACCESSIBILITY": "1"}
        env.update(extra_env)
        self.program = self.spawn(name, [copy], env)
        return self.program

    def start_with_context(self, im, executable, what, focused):
        """Starts the program, as start_program does, and waits until its focused window has
        the focus (focused() says when), the X input focus and the input method's context (as
        im.ready tells)."""
        program = self.start_program(im.ENV, executable, os.path.basename(executable))
        wait_for(f"{what} to have the focus", focused)
        wait_for(f"{what}'s window to have the input focus", self.has_the_keyboard)
        wait_for(f"the input method's context for {what}", lambda: im.ready(executable))
        return program

    def look(self):
        """What the program's windows show through the accessibility tree (see user_probe.py),
        read as the session's user."""
        if self.program.poll() is not None:
            raise AssertionError(f"the program ended with status {self.program.returncode}")
        answer = self.run("/usr/bin/python3", self.probe, str(self.program.pid))
        return json.loads(answer.stdout)["windows"]

    def window(self, control):
        """The one window on the screen with a button or box of that name, or None."""
        found = [w for w in self.look() if control in w["buttons"] or control in w["boxes"]]
        return found[0] if len(found) == 1 else None

    def has_the_keyboard(self):
        """Whether a window of the program has the X input focus."""
        return run("xdotool", "getwindowfocus", "getwindowpid").strip() == str(self.program.pid)


class InputMethod:
    """An input method running in a session: ENV is what a program needs to use it."""

    def ready(self, program):
        """Whether keys typed into the program now meet the input method: the plain text
        field composes with it; the program's boxes refuse it, and the input method has the
        program in hand."""
        return self.made_context(program) if program == PROGRAM else self.composes_in(program)


class Ibus(InputMethod):
    """ibus with Mozc as its engine, Mozc in hiragana from the start, in the session."""

    ENV = {"QT_IM_MODULE": "ibus", "XMODIFIERS": "@im=ibus", "GTK_IM_MODULE": "ibus"}

    def __init__(self, session):
        self.session = session
        session.write(".config/mozc/ibus_config.textproto", """\
            engines {
              name: "mozc-jp"
              longname: "Mozc"
              layout: "default"
              layout_variant: ""
              layout_option: ""
              rank: 80
            }
            active_on_launch: True
            """)
        session.spawn("ibus", ["ibus-daemon", "--panel=disable", "--emoji-extension=disable",
                               "--config=disable", "--verbose"])
        # Setting the engine reports a failure even when it succeeds: ask which one it is.
        wait_for("the ibus engine to be Mozc", lambda: session.run(
            "ibus", "engine", "mozc-jp", check=False) and
            session.run("ibus", "engine", check=False).stdout.strip() == "mozc-jp")
        # The context ibus names while no window has the focus.
        self.idle = self._focused_context()

    def _focused_context(self):
        address = self.session.run("ibus", "address").stdout.strip()
        answer = self.session.run(
            "dbus-send", "--address=" + address, "--print-reply", "--dest=org.freedesktop.IBus",
            "/org/freedesktop/IBus", "org.freedesktop.IBus.CurrentInputContext", check=False)
        found = re.search(r'object path "([^"]+)"', answer.stdout)
        return found.group(1) if found else None

    def composes_in(self, program):
        """Whether a context other than the idle one has the focus: the program's, the only
        one running in the session, which Qt's ibus module focuses while an object that takes
        input methods has the focus."""
        return self._focused_context() != self.idle

    def made_context(self, program):
        """Qt's ibus module makes the program's one context as the program starts, waiting for
        ibus's answer, before any window shows: once a window shows, it has one."""
        return True


class Fcitx5(InputMethod):
    """fcitx5 with Mozc as its active input method in every window, in the session."""

    ENV = {"QT_IM_MODULE": "fcitx", "XMODIFIERS": "@im=fcitx", "GTK_IM_MODULE": "fcitx"}

    def __init__(self, session):
        self.session = session
        session.write(".config/fcitx5/profile", """\
            [Groups/0]
            Name=Default
            Default Layout=us
            DefaultIM=mozc

            [Groups/0/Items/0]
            Name=keyboard-us
            Layout=

            [Groups/0/Items/1]
            Name=mozc
            Layout=

            [GroupOrder]
            0=Default
            """)
        session.write(".config/fcitx5/config", """\
            [Behavior]
            ActiveByDefault=True
            ShareInputState=All
            """)
        session.spawn("fcitx5", ["fcitx5", "--verbose=*=2"])
        wait_for("fcitx5 on the session bus", lambda: session.run(
            "fcitx5-remote", check=False).stdout.strip() in ("1", "2"))

    def ready(self, program):
        """Whether Qt's fcitx5 module holds a context of fcitx5's for one of the program's
        windows. The module gives a new context its capabilities once fcitx5 has answered for
        it; from then on it focuses the context again and hands it each key that a box which
        takes composition gets. The focus that fcitx5 reports for the context tells nothing:
        the module focuses a new context over D-Bus and, over X, has fcitx5 move it into the X
        display's group of contexts, which unfocuses it; on a busy machine the move often
        comes last, and the context stays unfocused until the first key."""
        answer = self.session.run(
            "dbus-send", "--session", "--print-reply", "--dest=org.fcitx.Fcitx5", "/controller",
            "org.fcitx.Fcitx.Controller1.DebugInfo", check=False).stdout
        capabilities = re.findall(
            r"program:" + re.escape(os.path.basename(program)) + r" frontend:\S+ cap:([0-9a-f]+)",
            answer)
        return any(int(flags, 16) for flags in capabilities)


class InputMethodInTheBoxes(Case):
    def play(self, framework, input_method):
        session = UserSession(f"{type(self).__name__}.{framework}")
        # Ended after the case's screenshot of a failure, its logs kept with it.
        self.addCleanup(lambda: session.keep_logs(self.keep_log))
        self.addCleanup(session.__exit__, None, None, None)
        session.__enter__()
        self.play_in(session, input_method(session))

    def play_in(self, session, im):
        # The input method is on, in hiragana: "a" and Enter give "あ" in a plain text field.
        plain_entry = os.environ.get("QUIBBET_PLAIN_ENTRY")
        self.assertTrue(plain_entry, "QUIBBET_PLAIN_ENTRY names the plain text field's program")
        plain = "plain entry"
        entry = session.start_with_context(
            im, plain_entry, "the plain text field",
            lambda: session.window(plain) and session.window(plain)["boxes"][plain]["focused"])
        type_text("a")
        key("Return")
        wait_for("あ in the plain text field",
                 lambda: session.window(plain)["boxes"][plain]["text"] == "あ")
        end_process(entry)

        def box(name):
            start = session.window("ゲーム開始")
            return start["boxes"][name] if start else None

        bomb, most = "ボンバーナンバー", "最大追加ナンバー"
        session.start_with_context(im, PROGRAM, "the bomb number's box",
                                   lambda: box(bomb) and box(bomb)["focused"])

        # Typed digits replace the selected text and show at once, with nothing left to
        # compose.
        type_text("15")
        wait_for("15 in the bomb number's box",
                 lambda: box(bomb)["text"] in ("15", "１５"), AT_ONCE)

        key("Tab")
        wait_for("the focus in the next box", lambda: box(most)["focused"], AT_ONCE)
        type_text("2")
        wait_for("2 in the most presses' box", lambda: box(most)["text"] in ("2", "２"),
                 AT_ONCE)
        self.assertIn(box(bomb)["text"], ("15", "１５"))

        # A real click on the button starts the game with what the boxes show.
        x, y, w, h = session.window("ゲーム開始")["buttons"]["ゲーム開始"]
        run("xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1")
        game = wait_for("the game screen", lambda: session.window("次の人へ"))
        count_and_bomb = [text for text in game["labels"] if text not in ("", "Quibbet")]
        self.assertEqual(count_and_bomb, ["00", "15"], "the count over the bomb number")
        self.assertFalse([w for w in session.look() if w["role"] in ("dialog", "alert")])

        # Two presses use up the turn. Enter presses "＋".
        wait_for("the game window to have the input focus", session.has_the_keyboard)
        key("Return")
        wait_for("the count 01", lambda: "01" in session.window("次の人へ")["labels"])
        self.assertFalse([w for w in session.look() if w["role"] in ("dialog", "alert")],
                         "no hand-over after one press")
        key("Return")
        wait_for("the hand-over box after two presses",
                 lambda: [w for w in session.look() if w["role"] in ("dialog", "alert")])

    def test_ibus_mozc(self):
        self.play("ibus", Ibus)

    def test_fcitx5_mozc(self):
        self.play("fcitx5", Fcitx5)
