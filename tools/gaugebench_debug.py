#!/usr/bin/env python3
"""gaugebench --debug: a bench command under gdb, started by the launcher.

    gaugebench_debug.py BENCH.exe COMMAND ARGS...   (ARGS hold --debug or --debug-server)

Called by the launcher (tools/gaugebench) when a command's words hold
--debug or --debug-server. It starts the bench under Wine's gdb proxy
(winedbg --gdb), ready for the debugger before the bench's first instruction,
and then
  --debug           runs i686-w64-mingw32-gdb on it in this terminal: the
                    module's symbols are read where the module was really
                    loaded, the --break places are set, and gdb runs the
                    bench until one of them or a crash;
  --debug-server    prints what an editor's debugger needs to attach (the
                    socket and the gdb commands file) and waits for the bench
                    to end.
--debug-commands FILE (for scripts and CI) runs gdb in batch mode: after the
start-up commands, FILE's commands, then gdb ends.

The live bench's "debug" action starts this script itself, for its host
process (`serve --live-host`, with --debug-server): the server's link is a
loopback connection that this script makes before it leaves the machine's
network, proven by a token in its environment (GAUGEBENCH_DEBUG_LINK, "PORT
TOKEN"); the host process reaches this script through a loopback port of the
session's private network. This script joins the two, and tells the server
in packets of its own what the debugger does: ready to attach, stopped (a
stop reply of the proxy), running again (the debugger's continue or step),
detached, ended.

Safety: winedbg's proxy listens on a TCP port of every interface of its
wineserver's network. So the session has a Wine prefix of its own (its
registry copied from the user's, its drive_c the user's own) whose wineserver
starts inside a private network namespace that holds nothing but loopback:
the port is reachable from nowhere else, this machine included. The debugger
reaches it through a Unix socket in a folder only this user can open, which
accepts one debugger and then no other; the proxy itself accepts only one.
"""
import ctypes
import fcntl
import json
import os
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time

GDB = "i686-w64-mingw32-gdb"
# The commands whose module code runs in the bench's own process.
DEBUGGED_COMMANDS = ("run", "show", "stress")
# The live bench's link to this script (above), and the host process's option for its own.
LIVE_LINK_VARIABLE = "GAUGEBENCH_DEBUG_LINK"
HOST_LINK_OPTION = "--link"
# The commands that read each loaded module's symbols, beside this script.
HOOK = os.path.join(os.path.dirname(os.path.realpath(__file__)), "gaugebench_hook.gdb")
GDB_PACKAGE = "gdb-mingw-w64"
CLONE_NEWUSER = 0x10000000
CLONE_NEWNET = 0x40000000
SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1
TCP_LISTEN = "0A"
START_SECONDS = 60
# How long a bench the debugger has left may run on to its end (a detached
# gdb lets it go) before the session ends it.
DETACHED_SECONDS = 10
# How long the live bench's host process, its link closed, may take to end
# by itself (it is not held by a debugger that has gone).
LIVE_ENDING_SECONDS = 2
EXIT_UNUSABLE = 2
EXIT_TOOL_MISSING = 127


class SessionError(Exception):
    """A sentence for the user; the session cannot start."""


def say(text):
    print("gaugebench: debug: " + text, file=sys.stderr, flush=True)


# --- the command line --------------------------------------------------------

def split_arguments(words):
    """(bench words, mode, breaks, commands file, socket path): the debug options taken out
    of the bench's words; the bench is given --debug back so that its own
    command line shows what was asked (it ignores it under a debugger)."""
    bench, breaks, commands, mode, socket_path = [], [], None, None, None
    i = 0
    while i < len(words):
        word = words[i]
        name, eq, value = word.partition("=")
        if name in ("--break", "--debug-commands", "--debug-socket"):
            if not eq:
                if i + 1 >= len(words):
                    raise SessionError(name + " needs a value: --break FUNCTION or FILE:LINE, "
                                       "--debug-commands FILE")
                i += 1
                value = words[i]
            if name == "--break":
                breaks.append(value)
            elif name == "--debug-socket":
                socket_path = value
            else:
                commands = value
        elif word == "--debug":
            mode = mode or "debug"
        elif word == "--debug-server":
            mode = "server"
        else:
            bench.append(word)
        i += 1
    if breaks and mode is None:
        raise SessionError("--break needs --debug or --debug-server")
    if socket_path and mode != "server":
        raise SessionError("--debug-socket needs --debug-server")
    return bench + ["--debug"], mode, breaks, commands, socket_path


# --- the private network -----------------------------------------------------

def enter_private_network():
    """Moves this process (and all it starts) into a new network namespace
    with loopback only; without root, inside a user namespace of its own
    that maps this user to itself."""
    libc = ctypes.CDLL(None, use_errno=True)
    uid, gid = os.getuid(), os.getgid()
    flags = CLONE_NEWNET | (CLONE_NEWUSER if uid != 0 else 0)
    if libc.unshare(flags) != 0:
        error = os.strerror(ctypes.get_errno())
        raise SessionError("this machine refuses a private network namespace (" + error + "), which keeps the "
                           "debugger's port away from every network; allow unprivileged user namespaces "
                           "(sysctl kernel.unprivileged_userns_clone=1) or run as root")
    if flags & CLONE_NEWUSER:
        with open("/proc/self/setgroups", "w") as f:
            f.write("deny")
        with open("/proc/self/uid_map", "w") as f:
            f.write("%d %d 1" % (uid, uid))
        with open("/proc/self/gid_map", "w") as f:
            f.write("%d %d 1" % (gid, gid))
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sH14x", b"lo", IFF_UP))


def tcp_listeners():
    """The ports listened on in this process's network namespace."""
    ports = set()
    for table in ("/proc/self/net/tcp", "/proc/self/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for line in f:
                    fields = line.split()
                    if fields[3] == TCP_LISTEN:
                        ports.add(int(fields[1].rsplit(":", 1)[1], 16))
        except OSError:
            pass
    return ports


# --- the session's Wine prefix ----------------------------------------------

def session_prefix(user_prefix, folder):
    """A prefix for this session alone: the user's registry copied (changes
    are dropped at the end), the user's own drive_c, the same drives."""
    if not os.path.isfile(os.path.join(user_prefix, "system.reg")):
        raise SessionError("the Wine prefix " + user_prefix + " is not set up; run any gaugebench command once "
                           "without --debug, which sets it up")
    prefix = os.path.join(folder, "prefix")
    os.mkdir(prefix)
    for name in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp"):
        if os.path.exists(os.path.join(user_prefix, name)):
            shutil.copy2(os.path.join(user_prefix, name), prefix)
    os.symlink(os.path.join(os.path.abspath(user_prefix), "drive_c"), os.path.join(prefix, "drive_c"))
    devices = os.path.join(prefix, "dosdevices")
    os.mkdir(devices)
    for name in os.listdir(os.path.join(user_prefix, "dosdevices")):
        target = os.path.join(user_prefix, "dosdevices", name)
        if os.path.islink(target):
            os.symlink(os.readlink(target), os.path.join(devices, name))
    return prefix


def private_socket_path(path):
    """`path` for the debugger's socket (--debug-socket, for an editor that
    needs a fixed one), if its folder is this user's alone to write in."""
    path = os.path.abspath(path)
    folder = os.path.dirname(path)
    try:
        info = os.stat(folder)
    except OSError:
        raise SessionError("--debug-socket " + path + ": its folder " + folder + " does not exist")
    if info.st_uid != os.getuid() or info.st_mode & 0o022:
        raise SessionError("--debug-socket " + path + ": its folder " + folder + " must be yours and writable by "
                           "no one else, or another user could put a socket of theirs there")
    if os.path.lexists(path):
        if not stat.S_ISSOCK(os.lstat(path).st_mode):
            raise SessionError("--debug-socket " + path + " exists and is not a socket; name another file")
        os.unlink(path)  # an earlier session's, left behind
    return path


# --- the relay between the debugger's socket and the proxy's port -------------

class Relay:
    """A Unix socket that takes one debugger and joins it to the proxy's port.
    `watch`, when given, is told what the debugger does (DebuggerWatch).
    `exit_code` is the bench's own, once the proxy has told the debugger it
    exited: winedbg's status is not the bench's."""

    def __init__(self, path, watch=None):
        self.path = path
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        os.chmod(path, 0o600)
        self.listener.listen(1)
        self.attached = threading.Event()
        self.detached = threading.Event()
        self.proxy_ended = threading.Event()  # everything the proxy said has been read
        self.watch = watch
        self.exit_code = None

    def bench_exit_code(self, seconds):
        """The bench's exit code, waiting up to `seconds` for the relay to read
        the last the proxy said; None when no debugger saw the bench end."""
        if self.attached.is_set():
            self.proxy_ended.wait(seconds)
        return self.exit_code

    def _proxy_packet(self, packet):
        code = exit_status(packet)
        if code is not None:
            self.exit_code = code
        if self.watch:
            self.watch.proxy_packet(packet)

    def serve(self, port):
        threading.Thread(target=self._serve, args=(port,), daemon=True).start()

    def _serve(self, port):
        debugger, _ = self.listener.accept()
        # One debugger per session: no other can connect once this one has.
        self.listener.close()
        os.unlink(self.path)
        self.attached.set()
        proxy = socket.create_connection(("127.0.0.1", port))
        if self.watch:
            self.watch.attached()
        to_debugger = PacketWatch(self._proxy_packet)
        to_proxy = PacketWatch(self.watch.debugger_packet) if self.watch else None
        threading.Thread(target=self._pump, args=(proxy, debugger, to_debugger, self.proxy_ended), daemon=True).start()
        self._pump(debugger, proxy, to_proxy)
        self.detached.set()
        if self.watch:
            self.watch.detached()

    @staticmethod
    def _pump(source, sink, watch=None, ended=None):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                # Watched before it is passed on: what a packet says is known
                # before the other side can act on it (a debugger that ends
                # once the bench has exited).
                if watch:
                    watch.feed(data)
                sink.sendall(data)
        except OSError:
            pass
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        if ended:
            ended.set()


class PacketWatch:
    """The packets of one direction of gdb's remote protocol ($DATA#SUM; a
    lone 0x03 is an interrupt): `found` gets the start of each. Inside a
    packet '#' and '$' are always escaped, so the first '#' ends it."""

    KEPT = 32  # bytes of a packet's start that say what it is

    def __init__(self, found):
        self.found = found
        self.inside = False
        self.start = b""

    def feed(self, data):
        at = 0
        while at < len(data):
            if not self.inside:
                dollar = data.find(b"$", at)
                if data.find(b"\x03", at, dollar if dollar >= 0 else len(data)) >= 0:
                    self.found(b"\x03")
                if dollar < 0:
                    return
                self.inside, self.start, at = True, b"", dollar + 1
            end = data.find(b"#", at)
            piece = data[at:end if end >= 0 else len(data)]
            if len(self.start) < self.KEPT:
                self.start += piece[:self.KEPT - len(self.start)]
            if end < 0:
                return
            self.inside, at = False, end + 1
            self.found(self.start)


SIGNAL_NAMES = {2: "SIGINT", 4: "SIGILL", 5: "SIGTRAP", 6: "SIGABRT", 8: "SIGFPE", 11: "SIGSEGV"}


def stop_reply_signal(packet):
    """The signal of a stop reply of the proxy (T05..., S0b), or None."""
    if packet[:1] in (b"T", b"S") and len(packet) >= 3:
        try:
            return int(packet[1:3], 16)
        except ValueError:
            return None
    return None


def exit_status(packet):
    """The exit code in the proxy's reply that the program has exited, or None
    for any other packet. Wine's proxy gives the whole 32-bit code (W00000003),
    gdb's own form is a byte (W03;process:1f); the code is taken, as Wine
    gives a Windows process's code to the system, modulo 256."""
    if packet[:1] != b"W":
        return None
    digits = packet[1:].split(b";", 1)[0]
    if not digits or len(digits) > 8 or digits.strip(b"0123456789abcdefABCDEF"):
        return None
    return int(digits, 16) & 0xFF


def resumes(packet):
    """Whether a packet of the debugger's lets the program run: continue or
    step, with or without a signal, and vCont's forms of them."""
    if packet[:1] in (b"c", b"C", b"s", b"S"):
        return True
    return packet.startswith(b"vCont;")


class DebuggerWatch:
    """What the debugger does, told to the live bench's server as it happens
    (`tell(state, **details)`): attached; stopped, with the signal (a stop at
    attaching is the bench held before its first instruction); running;
    detached."""

    def __init__(self, tell):
        self.tell = tell
        self.stops = 0

    def attached(self):
        self.tell("attached")

    def detached(self):
        self.tell("detached")

    def proxy_packet(self, packet):
        signal_number = stop_reply_signal(packet)
        if signal_number is not None:
            self.stops += 1
            self.tell("stopped", signal=SIGNAL_NAMES.get(signal_number, "signal %d" % signal_number), stops=self.stops,
                      at_start=self.stops == 1)

    def debugger_packet(self, packet):
        if resumes(packet):
            self.tell("running", stops=self.stops)


# --- the bench's output ------------------------------------------------------

def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class BenchOutput:
    """The bench's standard output and error, which Wine's debugger gives a
    console of its own: the bench writes them to two files of the session
    (--debug-output), shown here as they grow."""

    def __init__(self, folder):
        self.streams = []
        for name, sink in (("out", sys.stdout), ("err", sys.stderr)):
            path = os.path.join(folder, name)
            open(path, "w").close()
            self.streams.append((open(path, "rb"), sink))
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._show, daemon=True)
        self.thread.start()

    def _copy(self):
        for source, sink in self.streams:
            data = source.read()
            if data:
                sink.buffer.write(data)
                sink.flush()

    def _show(self):
        while not self.stopping.wait(0.1):
            self._copy()

    def stop(self):
        self.stopping.set()
        self.thread.join()
        self._copy()


# --- gdb's commands ----------------------------------------------------------

def gdb_quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def start_up_commands(bench_exe, socket_path, breaks):
    """What gdb runs before the bench's first instruction: the bench's own
    symbols, the connection, the module hook and the breakpoints."""
    lines = [
        "set pagination off",
        "set confirm off",
        "set print pretty on",
        "file " + gdb_quoted(os.path.abspath(bench_exe)),
        "target remote " + socket_path,
        "source " + HOOK,  # the rest of the line is the file name
    ]
    for place in breaks:
        lines.append("break " + place)
    return "\n".join(lines) + "\n"


# --- the session ---------------------------------------------------------------

def wait_for_port(before, bench, deadline):
    while time.monotonic() < deadline:
        if bench.poll() is not None:
            raise SessionError("Wine's debugger proxy (winedbg --gdb) ended before it was ready (status %d)"
                               % bench.returncode)
        new = tcp_listeners() - before
        if new:
            return min(new)
        time.sleep(0.05)
    raise SessionError("Wine's debugger proxy did not open its port within %d s" % START_SECONDS)


def end_session(env, bench, seconds=DETACHED_SECONDS):
    try:
        bench.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        bench.terminate()
    subprocess.call(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return EXIT_UNUSABLE
    bench_exe = argv[1]
    words, mode, breaks, commands, socket_path = split_arguments(argv[2:])
    if words[:2] == ["serve", "--live-host"] and LIVE_LINK_VARIABLE in os.environ:
        return run_live_host(bench_exe, words, breaks)
    if not words or words[0] not in DEBUGGED_COMMANDS:
        raise SessionError("--debug works on " + ", ".join(DEBUGGED_COMMANDS) + ", not on " +
                           (repr(words[0]) if words[0] != "--debug" else "no command") +
                           ": run the gauge's scenario (`gaugebench run MODULE.gau SCENARIO --debug`) to stop in it" +
                           ("; the live page debugs its gauge with its Debug button" if words[0] == "serve" else ""))
    gdb = find_gdb()
    user_prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    started = time.monotonic()
    folder = tempfile.mkdtemp(prefix="gaugebench-debug-")  # mode 0700: this user's alone
    try:
        env = dict(os.environ, WINEPREFIX=session_prefix(user_prefix, folder))
        enter_private_network()
        socket_path = private_socket_path(socket_path) if socket_path else os.path.join(folder, "gdb.sock")
        relay = Relay(socket_path)
        before = tcp_listeners()
        if mode == "debug":
            # Ctrl-C in the terminal is gdb's, which stops the bench with it:
            # it must end neither this session nor the bench.
            signal.signal(signal.SIGINT, signal.SIG_IGN)
        output = BenchOutput(folder)
        bench = subprocess.Popen(["wine", "winedbg", "--gdb", "--no-start", bench_exe, *words, "--debug-output",
                                  windows_path(folder)], env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            port = wait_for_port(before, bench, started + START_SECONDS)
            relay.serve(port)
            script = os.path.join(folder, "start.gdb")
            with open(script, "w") as f:
                f.write(start_up_commands(bench_exe, socket_path, breaks))
            say("the bench waits for the debugger (Wine prefix %s, private network, ready in %.1f s)"
                % (user_prefix, time.monotonic() - started))
            if mode == "server":
                status = serve(script, socket_path, relay, bench)
            else:
                status = debug(gdb, script, commands, bench)
            # The bench's verdict, a crash's included, is the session's; the
            # debugger's own status when the bench did not end under it.
            code = relay.bench_exit_code(DETACHED_SECONDS)
            return status if code is None else code
        finally:
            end_session(env, bench)
            output.stop()
            if os.path.lexists(socket_path):
                os.unlink(socket_path)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def find_gdb():
    gdb = shutil.which(GDB)
    if gdb is None:
        raise SessionError("--debug needs the MinGW debugger " + GDB + ", which is not installed: install the "
                           "Debian package " + GDB_PACKAGE + " (tools/setup.sh installs it), then run again",
                           EXIT_TOOL_MISSING)
    return gdb


# --- the live bench's host process under the debugger ------------------------

class ServerLink:
    """The connection to the live bench's server: packets both ways as the
    host process's pipes carry them (the server's commands, one JSON line
    each; the host's packets), and this script's own packets among the
    host's, never inside one."""

    HEAD = struct.Struct("<IB")

    def __init__(self, variable):
        try:
            port, token = variable.split()
            self.socket = socket.create_connection(("127.0.0.1", int(port)), timeout=10)
        except (ValueError, OSError) as failed:
            raise SessionError("the live bench's link (%s) cannot be reached: %s" % (LIVE_LINK_VARIABLE, failed))
        self.socket.settimeout(None)
        self.socket.sendall(token.encode() + b"\n")
        self.lock = threading.Lock()

    def tell(self, state, **details):
        self.send_packet(b"J", json.dumps(dict(details, debug=state)).encode())

    def send_packet(self, kind, payload):
        with self.lock:
            try:
                self.socket.sendall(self.HEAD.pack(len(payload) + 1, kind[0]) + payload)
            except OSError:
                pass

    def pump_packets_from(self, host):
        """The host's packets, whole, until the host's link ends."""
        def read_exactly(n):
            data = b""
            while len(data) < n:
                chunk = host.recv(n - len(data))
                if not chunk:
                    return None
                data += chunk
            return data
        while True:
            head = read_exactly(self.HEAD.size)
            if head is None:
                return
            length, kind = self.HEAD.unpack(head)
            payload = read_exactly(length - 1) if length > 0 else None
            if payload is None:
                return
            self.send_packet(bytes([kind]), payload)


def run_live_host(bench_exe, words, breaks):
    """The live bench's host process under the debugger, for the server that
    started this script: everything the page needs to say goes to the
    server, which shows it; the session ends when the server closes the link."""
    started = time.monotonic()
    link = ServerLink(os.environ.pop(LIVE_LINK_VARIABLE))
    try:
        gdb = find_gdb()
    except SessionError as missing:
        link.tell("failed", message=missing.args[0])
        return missing.args[1]
    user_prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    folder = tempfile.mkdtemp(prefix="gaugebench-debug-")  # mode 0700: this user's alone
    bench = None
    try:
        try:
            env = dict(os.environ, WINEPREFIX=session_prefix(user_prefix, folder))
            enter_private_network()
        except SessionError as refused:
            link.tell("failed", message=refused.args[0])
            return EXIT_UNUSABLE
        socket_path = os.path.join(folder, "gdb.sock")
        relay = Relay(socket_path, DebuggerWatch(link.tell))
        # The host process's own link, in the session's network: loopback there is the session's alone.
        host_listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        host_listener.bind(("127.0.0.1", 0))
        host_listener.listen(1)
        before = tcp_listeners()
        for name in ("out", "err"):
            open(os.path.join(folder, name), "w").close()
        bench = subprocess.Popen(["wine", "winedbg", "--gdb", "--no-start", bench_exe, *words, HOST_LINK_OPTION,
                                  str(host_listener.getsockname()[1]), "--debug-output", windows_path(folder)],
                                 env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            port = wait_for_port(before, bench, started + START_SECONDS)
        except SessionError as failed:
            link.tell("failed", message=failed.args[0])
            return EXIT_UNUSABLE
        relay.serve(port)
        script = os.path.join(folder, "start.gdb")
        with open(script, "w") as f:
            f.write(start_up_commands(bench_exe, socket_path, breaks))
        link.tell("ready", socket=socket_path, script=script, gdb=GDB, gdb_path=gdb,
                  commands=start_up_commands(bench_exe, socket_path, breaks).splitlines(),
                  seconds=round(time.monotonic() - started, 2))
        ended, host_ended = threading.Event(), threading.Event()
        threading.Thread(target=join_host_and_server, args=(link, host_listener, ended, host_ended),
                         daemon=True).start()
        while not ended.wait(0.2):
            if bench.poll() is not None or relay.detached.is_set():
                break
        printed = ""
        for name in ("out", "err"):  # the server's pipe holds both
            with open(os.path.join(folder, name), errors="replace") as f:
                # What the host said of the debugger is no verdict of its end.
                printed += "".join(line for line in f if not line.startswith("gaugebench: debug: "))
        printed = printed[-65536:]
        # The bench's exit code as the debugger saw it; the host process the
        # server started is the debugger's, whose status is not the bench's.
        link.tell("ended", printed=printed, detached=relay.detached.is_set(),
                  bench_ended=host_ended.is_set() or bench.poll() is not None,
                  exit_code=relay.bench_exit_code(DETACHED_SECONDS))
        return 0
    finally:
        # The server waits for the link's end: it goes first, the session's cleaning after.
        try:
            link.socket.close()
        except OSError:
            pass
        if bench is not None:
            end_session(env, bench, LIVE_ENDING_SECONDS)
        shutil.rmtree(folder, ignore_errors=True)


def join_host_and_server(link, host_listener, ended, host_ended):
    """The server's commands to the host process and its packets back, once
    the host has connected (after the debugger let it start). What the
    server sends before is kept for it; `ended` is set when the server closes
    the link (the page's "end debugging") or the host's link ends (the host
    process ended: `host_ended` too)."""
    waiting, host, lock = [], None, threading.Lock()

    def from_server():
        nonlocal host
        try:
            while True:
                data = link.socket.recv(65536)
                if not data:
                    break
                with lock:
                    if host is None:
                        waiting.append(data)
                        continue
                host.sendall(data)
        except OSError:
            pass
        ended.set()

    threading.Thread(target=from_server, daemon=True).start()
    connection, _ = host_listener.accept()
    host_listener.close()  # one host process per session
    with lock:
        for data in waiting:
            connection.sendall(data)
        host = connection
    link.tell("linked")
    link.pump_packets_from(connection)
    host_ended.set()
    ended.set()


def serve(script, socket_path, relay, bench):
    """Prints how to attach and waits for the bench to end."""
    with open(script) as f:
        commands = f.read()
    print("debug server: attach " + GDB + " to " + socket_path + "\n"
          "  gdb commands (also in " + script + "):\n" +
          "".join("    " + line + "\n" for line in commands.splitlines()) +
          "  the session ends with the bench; one debugger may attach", flush=True)
    # The session lasts while the bench runs and no debugger has left it.
    while bench.poll() is None and not relay.detached.wait(0.2):
        pass
    return 0


def debug(gdb, script, commands, bench):
    command = [gdb, "-q", "-x", script]
    if commands:
        command = [gdb, "-q", "-batch", "-x", script, "-ex", "continue", "-x", commands]
    else:
        command += ["-ex", "continue"]
    return subprocess.call(command, restore_signals=True, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))


def main(argv):
    try:
        return run(argv)
    except SessionError as problem:
        status = problem.args[1] if len(problem.args) > 1 else EXIT_UNUSABLE
        print("gaugebench: " + problem.args[0] + ".", file=sys.stderr)
        return status
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main(sys.argv))
