#!/usr/bin/env python3
"""Runs flashtool's end-to-end test program under Wine with simulated modems on COM1..COM4.

Wine maps COM1..COM4 (registry key HKLM\\Software\\Wine\\Ports and the prefix's device links) to four
fixed links in the work folder. While the test program runs, this script serves its requests for modems: the
program writes control/request.txt (one line per port: "port<TAB>scenario<TAB>modemsim args..."),
this script stops the running simulators, starts the requested ones on the links (a port without a
simulator has a link to nowhere) and answers with control/ready.txt. The simulators record what they
receive in control/rec<port>/.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


SKIPPED = 77  # CTest's SKIP_RETURN_CODE for this test
# A modem ends an upload that goes quiet for 1.5 s; where 32-bit code is emulated, or the machine is
# busy, the flash tool can pause that long between two lines, so the test's modems wait longer.
RX_TIMEOUT_MS = "30000"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Modems:
    def __init__(self, modemsim, work):
        self.modemsim = modemsim
        self.work = work
        self.control = os.path.join(work, "control")
        self.running = []

    def link(self, port):
        return os.path.join(self.work, "com%d" % port)

    def stop(self):
        for proc in self.running:
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
        for proc in self.running:
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.running = []
        for port in range(1, 5):
            if os.path.lexists(self.link(port)):
                os.unlink(self.link(port))

    def start(self, request_lines):
        self.stop()
        for port in range(1, 5):
            shutil.rmtree(os.path.join(self.control, "rec%d" % port), ignore_errors=True)
        for line in request_lines:
            fields = line.rstrip("\r\n").split("\t")
            if not fields or not fields[0]:
                continue
            port = int(fields[0])
            if port < 1 or port > 4:
                raise ValueError("port %d" % port)
            record = os.path.join(self.control, "rec%d" % port)
            cmd = [self.modemsim, "--scenario", fields[1], "--link", self.link(port), "--record", record,
                   "--lifetime", "600", "--rx-timeout", RX_TIMEOUT_MS] + fields[2:]
            proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.running.append(proc)
            first = proc.stdout.readline()
            if not first.startswith("/dev/"):
                raise RuntimeError("modemsim did not start: %s %s" % (first, proc.stderr.read()))

    def serve(self):
        """Answers one pending request, if any."""
        request = os.path.join(self.control, "request.txt")
        if not os.path.exists(request):
            return
        with open(request) as f:
            lines = f.readlines()
        os.unlink(request)
        try:
            self.start(lines)
            answer = "ok\n"
        except Exception as e:  # reported to the test program, which fails with it
            answer = "error: %s\n" % e
        tmp = os.path.join(self.control, "ready.tmp")
        with open(tmp, "w") as f:
            f.write(answer)
        os.replace(tmp, os.path.join(self.control, "ready.txt"))


def map_ports(work, env):
    """Points COM1..COM4 at the links.

    The registry values make the mapping survive a restart of the prefix (its mount manager rebuilds the
    device links from them); the device links themselves are set here as well, so the running wine
    server, which other tests share, need not be restarted.
    """
    dosdevices = os.path.join(env["WINEPREFIX"], "dosdevices")
    wanted = {port: os.path.join(work, "com%d" % port) for port in range(1, 5)}

    def device(port):
        return os.path.join(dosdevices, "com%d" % port)

    def mapped():
        return all(os.path.islink(device(p)) and os.readlink(device(p)) == wanted[p] for p in wanted)

    if mapped():
        return
    reg = os.path.join(work, "ports.reg")
    with open(reg, "w") as f:
        f.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n")
        for port, path in wanted.items():
            f.write('"COM%d"="%s"\n' % (port, path))
    # Nothing started here may hold on to the test runner's output pipes.
    subprocess.run(["wine", "regedit", "/S", windows_path(reg)], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=600)
    os.makedirs(dosdevices, exist_ok=True)
    for port, path in wanted.items():
        if os.path.lexists(device(port)):
            os.unlink(device(port))
        os.symlink(path, device(port))
    if not mapped():
        raise RuntimeError("COM1..COM4 are not mapped in %s" % dosdevices)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--modemsim", required=True)
    parser.add_argument("--program", required=True, help="the win32 test program")
    parser.add_argument("--work", required=True)
    parser.add_argument("--wineprefix", required=True)
    parser.add_argument("--timeout", type=int, default=1200)
    parser.add_argument("args", nargs="*", help="arguments for the test program")
    a = parser.parse_args()

    env = dict(os.environ)
    env.setdefault("WINEPREFIX", a.wineprefix)
    env["WINEDEBUG"] = "-all"
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winedbg.exe=d"
    if not env.get("DISPLAY"):
        print("flashtool e2e: no X display (run it through ./run test); skipped", file=sys.stderr)
        return SKIPPED

    work = os.path.abspath(a.work)
    shutil.rmtree(os.path.join(work, "control"), ignore_errors=True)
    os.makedirs(os.path.join(work, "control"))
    map_ports(work, env)

    # Start the prefix's background services now, detached from the test runner's output pipes.
    subprocess.run(["wine", "cmd", "/c", "rem"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600)

    modems = Modems(os.path.abspath(a.modemsim), work)
    env["FLASHTOOL_E2E_CONTROL"] = windows_path(modems.control)
    # No sound card here: keep the audio drivers quiet while the warning plays.
    env["WINEDLLOVERRIDES"] += ";winealsa.drv,winepulse.drv="
    # The program's output goes through a file: a Wine service it happens to start would
    # otherwise hold the test runner's pipe open after the program ended.
    with tempfile.TemporaryFile() as output:
        program = subprocess.Popen(["wine", a.program] + a.args, env=env, stdout=output, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + a.timeout
        try:
            while program.poll() is None:
                modems.serve()
                if time.monotonic() > deadline:
                    print("flashtool e2e: time-out", file=sys.stderr)
                    program.kill()
                    break
                time.sleep(0.02)
        finally:
            modems.stop()
        status = program.wait()
        output.seek(0)
        sys.stdout.flush()
        sys.stdout.buffer.write(output.read())
        sys.stdout.flush()
    return status


if __name__ == "__main__":
    sys.exit(main())
