"""Another account as the attacker: root's settings dialog saving into a place
that account controls, and the account holding the names the single-copy lock
falls back to. Nothing it plants decides where root writes, and nothing it
holds keeps the saver from running."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from vortisk_e2e import DIALOG_TITLE, Run, XServer, account_drop, wait_until  # noqa: E402

BOX_TITLE = "SCRNSAVE :vortisk"
# 1125, 1545 and 7365 by 4020 twips at 15 twips a pixel.
DIALOG = (75, 103, 491, 268)
ROOTS_FILE = b"# root's shell start-up\nexport PATH=/usr/sbin:/usr/bin\n"


@unittest.skipUnless(os.geteuid() == 0, "root, as CI runs, saves for another account here")
class OtherAccountsTest(unittest.TestCase):
    def setUp(self):
        self.drop, entry = account_drop()
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        self.server = XServer()
        self.addCleanup(self.server.close)
        # A folder of the test's own, which the account may pass through.
        self.base = tempfile.mkdtemp(prefix="vortisk-e2e-accounts-")
        self.addCleanup(shutil.rmtree, self.base, True)
        os.chmod(self.base, 0o711)
        self.secret = os.path.join(self.base, "root-only")
        os.mkdir(self.secret, 0o700)
        self.roots_file = os.path.join(self.secret, "rc")
        with open(self.roots_file, "wb") as out:
            out.write(ROOTS_FILE)

    def as_account(self, *command):
        subprocess.run([*self.drop, *command], check=True)

    def keys(self, *keys):
        for key in keys:
            self.server.xdotool("key", key)
            time.sleep(0.1)

    def find_window(self, name, timeout):
        found = []

        def search():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                                    env={**os.environ, "DISPLAY": self.server.name}, capture_output=True, text=True)
            found[:] = [int(window) for window in result.stdout.split()]
            return bool(found)

        return found[0] if wait_until(search, timeout) else None

    def test_save_into_a_place_swapped_while_the_dialog_is_open_writes_nothing(self):
        # root runs the dialog with the account's settings folder, as sudo -E does.
        config = os.path.join(self.base, "config")
        os.mkdir(config, 0o755)
        os.chown(config, self.uid, self.gid)
        ini = os.path.join(config, "vortisk.ini")
        self.as_account("sh", "-c", 'printf "[Screensaver.vortisk]\\ntype=x; touch /tmp/PWNED #\\n" > "$1"', "-", ini)
        self.server.xdotool("mousemove", "1000", "740")
        run = Run(self.server, ["/c"], config_home=config, environment={"VORTISK_MESSAGE_REPORT": "1"})
        try:
            window = self.find_window(DIALOG_TITLE, 10)
            self.assertIsNotNone(window, "no dialog")
            self.assertTrue(wait_until(lambda: self.server.input_focus() == window, 5), "the dialog has no keyboard")
            # While root looks at the values, the account puts a link to root's file in their place.
            self.as_account("ln", "-sfn", self.roots_file, ini)
            self.keys("alt+o")
            box = self.find_window(BOX_TITLE, 10)
            self.assertIsNotNone(box, "no message box: the save did not report its refusal")
            self.assertTrue(run.running(), "the dialog ended")
            self.keys("Return")
            self.assertTrue(wait_until(lambda: self.find_window(BOX_TITLE, 0.2) is None, 5))
            self.keys("alt+x")
            self.assertEqual(run.wait(10), 0)
        finally:
            out, err = run.close()
        with open(self.roots_file, "rb") as kept:
            self.assertEqual(kept.read(), ROOTS_FILE)
        self.assertEqual(os.readlink(ini), self.roots_file)
        self.assertEqual(sorted(os.listdir(config)), ["vortisk.ini"])
        self.assertEqual(err.count(b"message box"), 1, err)
        self.assertIn(b"The settings could not be saved in %s.\n" % ini.encode(), err)
        self.assertIn(b"belongs to the user", err)

    def test_saver_runs_though_the_account_holds_the_lock_names(self):
        # No lock file can be made in the runtime folder; in the shared temp folder the
        # account has a FIFO at the lock's name, and binds the abstract socket name.
        runtime = os.path.join(self.base, "runtime-is-a-file")
        open(runtime, "w").close()
        temp = os.path.join(self.base, "shared-tmp")
        os.mkdir(temp)
        os.chmod(temp, 0o1777)
        display = self.server.name.lstrip(":")
        fifo = os.path.join(temp, "vortisk-0-%%3A%s.lock" % display)
        self.as_account("mkfifo", fifo)
        holder = subprocess.Popen([*self.drop, sys.executable, "-c", (
            "import socket, sys\n"
            "s = socket.socket(socket.AF_UNIX)\n"
            "s.bind(b'\\0' + sys.argv[1].encode())\n"
            "s.listen(1)\n"
            "print('held', flush=True)\n"
            "sys.stdin.read()\n"), "vortisk-0-%3A" + display],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(holder.stdin.close)
        self.assertEqual(holder.stdout.readline(), b"held\n")

        run = Run(self.server, ["/c"], runtime_dir=runtime, environment={"TMPDIR": temp})
        try:
            self.assertTrue(wait_until(lambda: DIALOG in self.server.top_windows(), 15),
                            "another account's socket kept the dialog from opening")
            self.assertTrue(run.running())
        finally:
            out, err = run.close()
        said = [line for line in err.splitlines() if line.startswith(b"vortisk:")]
        self.assertEqual(len(said), 1, err)
        self.assertIn(b"user %d" % self.uid, said[0])
        self.assertIn(b"running anyway", said[0])


if __name__ == "__main__":
    unittest.main()
