#!/usr/bin/env python3
"""Starts and stops the local update servers that tests run against.

  test_servers.py start DIR      start nginx, vsftpd and the fault server
  test_servers.py stop DIR       stop exactly what start started, and wait
  test_servers.py run DIR CMD..  start, run CMD with UPDATER_SERVERS_ENV set, stop

All three listen on free ports of 127.0.0.1 only and serve the same document
root DIR/www; everything they write (configs, logs, pid files, temp folders)
stays inside DIR. When they all answer, start writes DIR/servers.env:

  HTTP_BASE=http://127.0.0.1:PORT    nginx, byte ranges
  FTP_BASE=ftp://127.0.0.1:PORT      vsftpd, anonymous login with any password, REST
  FAULT_BASE=http://127.0.0.1:PORT   fault_server.py (first path segment = fault)
  WWW_ROOT=DIR/www
  FAULT_STATS=DIR/fault_stats.txt
  HTTPS_BASE=https://127.0.0.1:PORT  nginx over TLS with a certificate made at start
  TLS_CA_FILE=DIR/tls-ca.pem         the CA that signed it (trusted by nothing else)
  NGINX_ACCESS_LOG=DIR/nginx-access.log  one line per request, the connection last

start first stops whatever an earlier start in DIR left running and empties
DIR/www. The servers stay in the caller's process group, so Ctrl-C in a
terminal ends them too; should the stop never come otherwise, a watchdog
stops them after 30 minutes without a request (or 4 hours in all).
"""

import http.client
import os
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
kStartSeconds = 15      # a server that does not answer by then has failed
kStopSeconds = 5        # after SIGTERM, before SIGKILL
kPortAttempts = 5       # another program may take a free port before we bind it
# No request for this long: the test run is gone. The lifecycle test shortens it.
kIdleSeconds = float(os.environ.get("UPDATER_SERVERS_IDLE_SECONDS", 30 * 60))
kWatchSeconds = min(30, kIdleSeconds / 4)  # how often the watchdog looks
kMaxLifetimeSeconds = 4 * 3600
HOST = "127.0.0.1"

# What start creates in DIR and start/stop may remove again; nothing else in DIR
# is ever touched.
STATE_FILES = ("servers.env", "pids", "nginx.conf", "nginx.pid", "nginx.log", "nginx-error.log",
               "tls-ca.pem", "tls-ca.key", "tls-ca.srl", "tls-server.pem", "tls-server.key",
               "tls-server.csr", "tls-server.ext",
               "nginx-access.log", "vsftpd.conf", "vsftpd.log", "vsftpd-xfer.log",
               "fault.log", "fault_stats.txt", "fault_stats.txt.tmp", "watchdog.log")
STATE_DIRS = ("www", "nginx-temp", "vsftpd-empty")
# Files the servers touch on every request: the watchdog's sign of life.
ACTIVITY_FILES = ("servers.env", "nginx-access.log", "vsftpd-xfer.log", "fault_stats.txt")


class StartError(Exception):
    pass


# --- processes -----------------------------------------------------------

def proc_stat(pid):
    """(state, parent pid, start time) of a process, or None when it is gone."""
    try:
        with open("/proc/%s/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return fields[0], int(fields[1]), fields[19]


def start_time(pid):
    """Start time of a live (non-zombie) process, to tell it from a reused pid."""
    stat = proc_stat(pid)
    return None if stat is None or stat[0] in ("Z", "X") else stat[2]


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        stat = proc_stat(entry) if entry.isdigit() else None
        if stat is not None:
            children.setdefault(stat[1], []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def wait_until_gone(members, seconds):
    deadline = time.monotonic() + seconds
    while True:
        alive = {p: t for p, t in members.items() if start_time(p) == t}
        if not alive or time.monotonic() > deadline:
            return alive
        time.sleep(0.05)


def end_tree(pid, started):
    """Ends a server and every process it forked (vsftpd's sessions move to
    sessions of their own, so its process group would miss them)."""
    if start_time(pid) != started:
        return  # already gone, or the pid now belongs to another program
    try:
        os.kill(pid, signal.SIGSTOP)  # no new children while we collect them
    except ProcessLookupError:
        return
    members = {p: start_time(p) for p in [pid] + descendants(pid)}
    alive = {p: t for p, t in members.items() if t is not None}
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for p in alive:
            try:
                os.kill(p, sig)
            except ProcessLookupError:
                pass
        if sig == signal.SIGTERM:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
        alive = wait_until_gone(alive, kStopSeconds)
        if not alive:
            return
    raise SystemExit("test_servers: processes %s survived SIGKILL" % sorted(alive))


class Launcher:
    """Starts servers and records each one in DIR/pids as soon as it exists."""

    def __init__(self, state):
        self.state = state

    def spawn(self, name, argv, log, pass_fds=()):
        with open(os.path.join(self.state, log), "ab") as out:
            proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, close_fds=True,
                                    pass_fds=pass_fds, cwd=self.state)
        started = None
        while started is None and proc.poll() is None:
            started = start_time(proc.pid)
        with open(os.path.join(self.state, "pids"), "a") as f:
            f.write("%s %d %s\n" % (name, proc.pid, started))
        return proc


def stop(state, spare=None):
    pids = os.path.join(state, "pids")
    if not os.path.exists(pids):
        return
    with open(pids) as f:
        entries = [line.split() for line in f if line.strip()]
    for _, pid, started in entries:
        if int(pid) != spare:
            end_tree(int(pid), started)
    os.remove(pids)
    env = os.path.join(state, "servers.env")
    if os.path.exists(env):
        os.remove(env)


# --- readiness -----------------------------------------------------------

def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


def wait_for(proc, probe, what, log):
    """True when probe() succeeds, False when the server died first."""
    deadline = time.monotonic() + kStartSeconds
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            return False
        try:
            if probe():
                return True
        except OSError:
            pass
        time.sleep(0.05)
    raise StartError("%s did not answer within %d s; see %s" % (what, kStartSeconds, log))


def http_token(port, token):
    conn = http.client.HTTPConnection(HOST, port, timeout=2)
    try:
        conn.request("GET", "/")
        response = conn.getresponse()
        response.read()
        return response.getheader("X-Test-Servers") == token
    finally:
        conn.close()


def ftp_token(port, token):
    with socket.create_connection((HOST, port), timeout=2) as s:
        banner = s.makefile("rb").readline().decode("latin-1")
        s.sendall(b"QUIT\r\n")
        return banner.startswith("220 ") and token in banner


def http_answers(port):
    conn = http.client.HTTPConnection(HOST, port, timeout=2)
    try:
        conn.request("GET", "/_stats")
        return conn.getresponse().status == 200
    finally:
        conn.close()


# --- servers -------------------------------------------------------------

NGINX_CONF = """\
# Written by tests/servers/test_servers.py; one process, everything in this folder.
daemon off;
master_process off;
pid {state}/nginx.pid;
error_log {state}/nginx-error.log info;
events {{ worker_connections 512; }}
http {{
    default_type application/octet-stream;
    sendfile on;
    # $connection: the serial number of the TCP connection, to count them per run.
    log_format ranges '$remote_addr "$request" $status $body_bytes_sent "$http_range" $connection';
    access_log {state}/nginx-access.log ranges;
    client_body_temp_path {state}/nginx-temp/body;
    proxy_temp_path {state}/nginx-temp/proxy;
    fastcgi_temp_path {state}/nginx-temp/fastcgi;
    uwsgi_temp_path {state}/nginx-temp/uwsgi;
    scgi_temp_path {state}/nginx-temp/scgi;
    server {{
        listen {host}:{port};
        root {state}/www;
        # Lets start tell this nginx from a program that took the port first.
        add_header X-Test-Servers {token} always;
        # The same files at the pace of a fast home link (100 MB/s), for benchmarks.
        location /paced/ {{ alias {state}/www/; limit_rate 100m; }}
    }}
    server {{
        listen {host}:{tls_port} ssl;
        ssl_certificate {state}/tls-server.pem;
        ssl_certificate_key {state}/tls-server.key;
        root {state}/www;
        # A move within https, and one down to plain http.
        location /moved/ {{ rewrite ^/moved/(.*)$ /$1 redirect; }}
        location /downgrade/ {{ rewrite ^/downgrade/(.*)$ http://{host}:{port}/$1 redirect; }}
    }}
}}
"""

VSFTPD_CONF = """\
# Written by tests/servers/test_servers.py; runs in the foreground of its session.
listen=YES
listen_ipv6=NO
background=NO
listen_address={host}
listen_port={port}
anonymous_enable=YES
no_anon_password=NO
anon_root={state}/www
anon_world_readable_only=NO
local_enable=NO
write_enable=NO
pasv_enable=YES
pasv_address={host}
connect_from_port_20=NO
secure_chroot_dir={state}/vsftpd-empty
ftpd_banner={token}
dirmessage_enable=NO
# A session whose client vanished ends on its own, even if stop never runs.
idle_session_timeout=60
data_connection_timeout=60
xferlog_enable=YES
xferlog_std_format=YES
xferlog_file={state}/vsftpd-xfer.log
vsftpd_log_file={state}/vsftpd.log
# Per-session namespaces and the seccomp sandbox need rights a container or CI
# runner may not grant; the tests only use loopback.
isolate=NO
isolate_network=NO
seccomp_sandbox=NO
"""


def make_tls_certificates(state):
    """A CA of its own and a certificate for 127.0.0.1 signed by it, with the
    openssl command; EC keys, so making them costs no time."""
    def openssl(*args):
        subprocess.run(["openssl"] + list(args), cwd=state, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "tls-ca.key", "-out", "tls-ca.pem", "-days", "2",
            "-subj", "/CN=updater test servers CA")
    openssl("req", *ec, "-keyout", "tls-server.key", "-out", "tls-server.csr",
            "-subj", "/CN=" + HOST)
    with open(os.path.join(state, "tls-server.ext"), "w") as f:
        f.write("subjectAltName=IP:%s\nbasicConstraints=CA:FALSE\n" % HOST)
    openssl("x509", "-req", "-in", "tls-server.csr", "-CA", "tls-ca.pem", "-CAkey", "tls-ca.key",
            "-CAcreateserial", "-out", "tls-server.pem", "-days", "2", "-extfile", "tls-server.ext")


def start_nginx(launcher, state, token):
    """Returns the ports of plain http and of https."""
    make_tls_certificates(state)
    for _ in range(kPortAttempts):
        port = free_port()
        tls_port = free_port()
        with open(os.path.join(state, "nginx.conf"), "w") as f:
            f.write(NGINX_CONF.format(state=state, host=HOST, port=port, tls_port=tls_port,
                                      token=token))
        proc = launcher.spawn("nginx", ["nginx", "-p", state + "/", "-e",
                                        state + "/nginx-error.log", "-c",
                                        state + "/nginx.conf"], "nginx.log")
        if wait_for(proc, lambda: http_token(port, token), "nginx", "nginx-error.log"):
            return port, tls_port
    raise StartError("nginx could not bind a port; see nginx-error.log")


def start_vsftpd(launcher, state, token):
    if os.geteuid() != 0:
        raise StartError("vsftpd must be started as root (it chroots and switches "
                         "to the user ftp for anonymous sessions)")
    for _ in range(kPortAttempts):
        port = free_port()
        with open(os.path.join(state, "vsftpd.conf"), "w") as f:
            f.write(VSFTPD_CONF.format(state=state, host=HOST, port=port, token=token))
        proc = launcher.spawn("vsftpd", ["vsftpd", state + "/vsftpd.conf"], "vsftpd.log")
        if wait_for(proc, lambda: ftp_token(port, token), "vsftpd", "vsftpd.log"):
            return port
    raise StartError("vsftpd could not bind a port; see vsftpd.log")


def start_fault(launcher, state):
    # The socket is bound here and handed over, so no other program can take
    # the port in between.
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind((HOST, 0))
    listener.listen(64)
    port = listener.getsockname()[1]
    fd = listener.fileno()
    proc = launcher.spawn("fault", [sys.executable, os.path.join(HERE, "fault_server.py"),
                                    "--fd", str(fd), "--root", state + "/www",
                                    "--stats", state + "/fault_stats.txt"],
                          "fault.log", pass_fds=(fd,))
    listener.close()
    if not wait_for(proc, lambda: http_answers(port), "fault server", "fault.log"):
        raise StartError("the fault server ended at start; see fault.log")
    return port


def clear_state(state):
    for name in STATE_FILES:
        path = os.path.join(state, name)
        if os.path.exists(path):
            os.remove(path)
    for name in STATE_DIRS:
        shutil.rmtree(os.path.join(state, name), ignore_errors=True)
    os.makedirs(os.path.join(state, "www"), mode=0o755)
    os.makedirs(os.path.join(state, "nginx-temp"), mode=0o755)
    # vsftpd's unprivileged helper chroots here: it must be empty and not
    # writable by that user.
    os.makedirs(os.path.join(state, "vsftpd-empty"), mode=0o555)


def start(state):
    os.umask(0o022)  # vsftpd reads files as an unprivileged user
    os.makedirs(state, exist_ok=True)
    stop(state)
    clear_state(state)
    token = "test-servers-" + secrets.token_hex(8)
    launcher = Launcher(state)
    try:
        # First in the pids file, so that stop ends it before the servers.
        launcher.spawn("watchdog", [sys.executable, os.path.abspath(__file__), "watch", state],
                       "watchdog.log")
        fault = start_fault(launcher, state)
        http, https = start_nginx(launcher, state, token)
        ftp = start_vsftpd(launcher, state, token)
    except BaseException:
        stop(state)
        raise
    lines = ["HTTP_BASE=http://%s:%d" % (HOST, http),
             "FTP_BASE=ftp://%s:%d" % (HOST, ftp),
             "FAULT_BASE=http://%s:%d" % (HOST, fault),
             "WWW_ROOT=%s/www" % state,
             "FAULT_STATS=%s/fault_stats.txt" % state,
             "HTTPS_BASE=https://%s:%d" % (HOST, https),
             "TLS_CA_FILE=%s/tls-ca.pem" % state,
             "NGINX_ACCESS_LOG=%s/nginx-access.log" % state]
    env = os.path.join(state, "servers.env")
    with open(env + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(env + ".tmp", env)
    print("\n".join(lines))


def watch(state):
    """Stops the servers once nobody has used them for kIdleSeconds, or after
    kMaxLifetimeSeconds, for when the stop after the tests never comes (an
    interrupted test run)."""
    born = time.monotonic()
    activity = [os.path.join(state, name) for name in ACTIVITY_FILES]
    while os.path.exists(os.path.join(state, "pids")):
        time.sleep(kWatchSeconds)
        last = max((os.path.getmtime(p) for p in activity if os.path.exists(p)), default=0)
        if time.time() - last > kIdleSeconds or time.monotonic() - born > kMaxLifetimeSeconds:
            print("test_servers: idle or too old; stopping", flush=True)
            stop(state, spare=os.getpid())
            return


def run(state, command):
    start(state)
    try:
        env = dict(os.environ, UPDATER_SERVERS_ENV=os.path.join(state, "servers.env"))
        return subprocess.call(command, env=env)
    finally:
        stop(state)


def main(argv):
    if len(argv) < 3 or argv[1] not in ("start", "stop", "run", "watch") or \
            (argv[1] == "run") != (len(argv) > 3):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    state = os.path.abspath(argv[2])
    try:
        if argv[1] == "start":
            start(state)
        elif argv[1] == "stop":
            stop(state)
        elif argv[1] == "watch":
            watch(state)
        else:
            return run(state, argv[3:])
    except StartError as e:
        print("test_servers: %s (in %s)" % (e, state), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
