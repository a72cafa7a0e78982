"""The box stack (tools/box-emulator/stack) as an end-to-end test sees it: its
variables, its accounts, the emulator's state and request log, Apache's access log.

Outside the network namespace of scripts/netns-run, or with no stack up, Box.attach()
returns None and the test program exits 77 (ctest counts that as skipped)."""

import base64
import json
import os
import subprocess
import time
import urllib.request

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
STACK_SCRIPT = os.path.join(REPO, "tools", "box-emulator", "stack")

# Requests to the stack never go through a proxy, whatever the environment says.
_opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def account_tag(user):
    """The nine-character tag a box carries for its owner: the ELF hash of the name,
    "%08x", split four and four."""
    h = 0
    for byte in user.encode("gbk"):
        h = ((h << 4) + byte) & 0xFFFFFFFF
        g = h & 0xF0000000
        if g:
            h ^= g >> 24
        h &= ~g & 0xFFFFFFFF
    text = "%08x" % h
    return text[:4] + "-" + text[4:]


class Box:
    def __init__(self, variables):
        self.vars = variables
        self.initial_state = self.state()

    @staticmethod
    def attach():
        """The running stack, or None when there is none in this namespace."""
        done = subprocess.run([STACK_SCRIPT, "env"], capture_output=True, text=True)
        if done.returncode != 0:
            return None
        variables = {}
        for line in done.stdout.splitlines():
            name, equals, value = line.partition("=")
            if equals:
                variables[name] = value.strip('"')
        return Box(variables) if "ZV_STATE" in variables else None

    # --- where things are
    @property
    def cloud_port(self):
        return int(self.vars["ZV_CLOUD_PORT"])

    @property
    def credential_key(self):
        return self.vars["ZV_CREDENTIAL_KEY"]

    @property
    def local_address(self):
        return self.vars["ZV_LOCAL_ADDRESS"]

    @property
    def user(self):
        """The owner of the first box."""
        return self.vars["ZV_USER"]

    @property
    def password(self):
        return self.vars["ZV_PASSWORD"]

    def password_of(self, user):
        for account in self.state()["accounts"]:
            if account["user"] == user:
                return account["password"]
        return None

    def serial(self, index):
        return self.initial_state["boxes"][index]["serial"]

    def address(self, index):
        return self.initial_state["boxes"][index]["address"]

    # --- the emulator's state
    def _emulator(self, path, method="GET", body=None):
        request = urllib.request.Request(
            "http://127.0.0.1:%d%s" % (self.cloud_port, path), data=body, method=method
        )
        with _opener.open(request, timeout=10) as answer:
            return answer.read()

    def state(self):
        return json.loads(self._emulator("/emulator/state"))

    def set_state(self, state):
        self._emulator("/emulator/state", "PUT", json.dumps(state).encode())

    def edit_state(self, change):
        state = self.state()
        change(state)
        self.set_state(state)

    def reset(self):
        """The state the stack started with, its boxes announced as then (a binding
        changes a box's UUID), an empty request log, no WebDAV fault."""
        self.set_state(self.initial_state)
        self._emulator("/emulator/reset-log", "POST", b"")
        for name in ("ZV_DAV_FAULT", "ZV_DAV_FAULT_PATH"):
            with open(self.vars[name], "w"):
                pass
        wanted = self.wanted_announcements()
        deadline = time.monotonic() + 20
        while self.announcements() != wanted and time.monotonic() < deadline:
            time.sleep(0.05)

    def wanted_announcements(self):
        """Serial and UUID of each box the state file asks the announcer for."""
        listed = subprocess.run([os.path.join(self.vars["ZV_BIN"], "box-announcer"), "--boxes",
                                 self.vars["ZV_STATE"]], capture_output=True, text=True).stdout
        return {(fields[0], fields[2]) for fields in map(str.split, listed.splitlines())
                if len(fields) >= 3}

    def announcements(self):
        """Serial and UUID of each box the announcer announces now."""
        try:
            with open(os.path.join(self.vars["ZV_STACK"], "announcer", "locations")) as f:
                return {tuple(line.split()[:2]) for line in f if line.strip()}
        except FileNotFoundError:
            return set()

    def add_account(self, user, password):
        self.edit_state(lambda s: s["accounts"].append({"user": user, "password": password}))

    def storage(self, index=0):
        """The WebDAV share of a box, as the box keeps it on its disk."""
        return os.path.join(self.vars["ZV_STACK"], "box", self.serial(index), "webdav")

    def dav_fault(self, status, path=""):
        """Every WebDAV request, or those for `path` alone (as the server reads it, e.g.
        "/webdav/vu备份/<machine>/home/ann/a.txt"), gets `status`; "" ends the fault."""
        with open(self.vars["ZV_DAV_FAULT_PATH"], "w", encoding="utf-8") as switch:
            switch.write(path)
        with open(self.vars["ZV_DAV_FAULT"], "w") as switch:
            switch.write(status)

    def box_state(self, serial):
        return next(b for b in self.state()["boxes"] if b["serial"] == serial)

    # --- what reached the box and the cloud
    def requests(self, command=None):
        """Every request the emulator answered (oldest first), or those of one command
        ("SETCFG/LOGIN", "cas.json" ...); each with its exact body under "bytes"."""
        found = []
        for entry in json.loads(self._emulator("/emulator/log")):
            if command is None or entry.get("command") == command:
                entry["bytes"] = base64.b64decode(entry.get("bodyBase64", ""))
                found.append(entry)
        return found

    @staticmethod
    def fields(request):
        """The JSON fields a box command or cloud login carried ("parameter=<json>",
        for box commands followed by "&token=<token>")."""
        body = request["bytes"].decode("utf-8", errors="replace")
        parameter = body.partition("parameter=")[2]
        if "&token=" in parameter:
            parameter = parameter.rpartition("&token=")[0]
        return json.loads(parameter)

    def dav_log(self):
        """Apache's access log lines (the boxes' WebDAV side)."""
        try:
            with open(self.vars["ZV_DAV_LOG"], encoding="utf-8", errors="replace") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []
