"""The help button, with a browser that records what it is asked to open, and with none."""

import os
import subprocess
import urllib.parse

import pyatspi

from harness import (PROGRAM, TITLE, WORK, Case, find, find_all, press, pump, text_of, wait_for)

FAILURE_LINES = ("Microsoft InternetExplorer（Ver 5.0以上推進）がありません。",
                 "（あてはまらない場合は、Orlenwickまで連絡下されば適切な処置をします。）")


def children_of(pid):
    found = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout
    return found.split()


class Help(Case):
    def test_help_opens_the_page_in_the_browser(self):
        record = os.path.join(WORK, "opened-urls")
        browser = os.path.join(WORK, "browser")
        with open(browser, "w") as script:
            script.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
        os.chmod(browser, 0o755)
        if os.path.exists(record):
            os.remove(record)

        program = self.start({"BROWSER": browser})
        start = self.start_screen(program)
        press(find(start, pyatspi.ROLE_PUSH_BUTTON, "ヘルプ"))

        opened = wait_for("the browser to be asked for a page",
                          lambda: os.path.exists(record) and open(record).read())
        page = os.path.join(os.path.dirname(os.path.realpath(PROGRAM)), "Index.htm")
        self.assertEqual(opened.splitlines(), ["file://" + urllib.parse.quote(page)])
        self.assertTrue(os.path.isfile(page), "the help page lies beside the program")

        # Once the opener has finished, the start screen is as it was and no box came up.
        wait_for("the opener to finish", lambda: not children_of(program.process.pid))
        pump()
        self.assertEqual(program.dialogs(), [])
        self.assertEqual(program.windows(), [start])
        self.assertEqual(text_of(find(start, pyatspi.ROLE_TEXT, "ボンバーナンバー")), "21")
        self.assertEqual(text_of(find(start, pyatspi.ROLE_TEXT, "最大追加ナンバー")), "3")

    def test_help_without_a_browser_says_so_and_can_be_tried_again(self):
        program = self.start({"BROWSER": os.path.join(WORK, "no-such-browser")})
        start = self.start_screen(program)
        for attempt in (1, 2):
            with self.subTest(attempt=attempt):
                press(find(start, pyatspi.ROLE_PUSH_BUTTON, "ヘルプ"))
                box = program.wait_dialog("the help failure box")
                self.assertEqual(box.name, TITLE)
                self.assertTrue(find_all(box, pyatspi.ROLE_LABEL, "\n".join(FAILURE_LINES)),
                                [text_of(label) for label in find_all(box, pyatspi.ROLE_LABEL)])
                self.close_box(program, box)
                self.assertEqual(program.windows(), [start])
        self.assertTrue(program.running())
