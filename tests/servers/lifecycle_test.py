#!/usr/bin/env python3
"""test_servers.py leaves nothing behind: a second start ends what the first
left running (vsftpd's session processes included), stop ends everything and
waits, the watchdog ends servers nobody uses, and a recorded pid that now
belongs to another program is spared."""

import ftplib
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "test_servers.py")


def servers(command, state, env=None):
    subprocess.run([sys.executable, SCRIPT, command, state], check=True,
                   stdout=subprocess.DEVNULL, env=env)


def read_env(state):
    with open(os.path.join(state, "servers.env")) as f:
        return dict(line.strip().split("=", 1) for line in f if "=" in line)


def recorded_pids(state):
    """{server name: pid} as start recorded them."""
    with open(os.path.join(state, "pids")) as f:
        return {line.split()[0]: int(line.split()[1]) for line in f if line.strip()}


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % entry) as f:
                if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                    found.append(int(entry))
        except (OSError, ValueError):
            pass
    return found


def port_of(base):
    return int(base.rsplit(":", 1)[1])


class LifecycleTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.state = os.path.join(self.tmp.name, "servers")

    def tearDown(self):
        servers("stop", self.state)
        self.tmp.cleanup()

    def test_restart_and_stop_end_every_process_with_clients_attached(self):
        servers("start", self.state)
        env = read_env(self.state)
        first = recorded_pids(self.state)
        with open(os.path.join(env["WWW_ROOT"], "a.bin"), "wb") as f:
            f.write(b"x" * 100000)

        # A logged-in FTP session (a process of its own) and a stalled download.
        ftp = ftplib.FTP()
        ftp.connect("127.0.0.1", port_of(env["FTP_BASE"]))
        ftp.login("anonymous", "tester@example.com")
        stalled = socket.create_connection(("127.0.0.1", port_of(env["FAULT_BASE"])))
        stalled.sendall(b"GET /stall/a.bin HTTP/1.1\r\nHost: x\r\n\r\n")
        stalled.recv(1024)
        sessions = children(first["vsftpd"])
        self.assertTrue(sessions, "vsftpd forked no session process")

        servers("start", self.state)
        for pid in list(first.values()) + sessions:
            self.assertFalse(alive(pid), "pid %d survived a restart" % pid)
        second = recorded_pids(self.state)
        self.assertTrue(all(alive(pid) for pid in second.values()))
        self.assertNotEqual(env, read_env(self.state))
        self.assertEqual([], os.listdir(os.path.join(self.state, "www")))

        servers("stop", self.state)
        for pid in second.values():
            self.assertFalse(alive(pid), "pid %d survived stop" % pid)
        self.assertFalse(os.path.exists(os.path.join(self.state, "servers.env")))
        servers("stop", self.state)  # nothing left to stop is no error
        ftp.close()
        stalled.close()

    def test_watchdog_stops_servers_nobody_uses(self):
        servers("start", self.state, dict(os.environ, UPDATER_SERVERS_IDLE_SECONDS="2"))
        pids = recorded_pids(self.state)
        deadline = time.monotonic() + 30
        while any(alive(pid) for pid in pids.values()) and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual([], [name for name, pid in pids.items() if alive(pid)])
        self.assertFalse(os.path.exists(os.path.join(self.state, "servers.env")))

    def test_stop_spares_a_recorded_pid_that_another_program_now_has(self):
        os.makedirs(self.state)
        stranger = subprocess.Popen(["sleep", "30"])
        try:
            with open(os.path.join(self.state, "pids"), "w") as f:
                f.write("nginx %d 1\n" % stranger.pid)  # start time 1: not this process
            servers("stop", self.state)
            time.sleep(0.1)
            self.assertIsNone(stranger.poll())
        finally:
            stranger.kill()
            stranger.wait()


if __name__ == "__main__":
    unittest.main()
