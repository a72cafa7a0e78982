"""A box owner logs in through the cloud: the main window opens, and the cloud and then
the box saw the login. A login the dialog refuses says why and opens nothing. The dialog
comes up before the program loads what only a logged-in session needs."""

import platform
import unittest

from desktop import LOGIN_TIME, LOGIN_TITLE, DesktopTest, main, wait_until


class CloudLogin(DesktopTest):
    def test_the_owner_logs_in_and_the_main_window_opens(self):
        zorvane = self.launch()
        window = self.log_in(zorvane)

        self.assertFalse(zorvane.is_showing(LOGIN_TITLE))
        self.assertTrue(window.is_showing("备份页"))
        [cloud] = self.box.requests("cas.json")
        self.assertEqual(self.box.fields(cloud)["username"], self.box.user)
        [login] = self.box.requests("SETCFG/LOGIN")
        self.assertEqual(login["boxAddress"], self.box.address(0))
        self.assertEqual(self.box.fields(login)["netstatus"], "1")
        self.assertEqual(self.box.fields(login)["username"], self.box.user)

    # Only there are the libraries of a session bound on first use.
    @unittest.skipUnless(platform.machine() == "x86_64", "bound at start on this machine")
    def test_the_login_dialog_comes_up_without_the_webdav_library(self):
        zorvane = self.launch()
        zorvane.wait_for_window(LOGIN_TITLE)
        self.assertTrue(zorvane.has_loaded("libQt6Widgets"))
        self.assertFalse(zorvane.has_loaded("libneon"))

    def test_a_refused_login_says_why_and_stays_in_the_dialog(self):
        def box_offline(state):
            state["boxes"][0]["online"] = False

        # Each case's message differs from the one before, so each is seen anew.
        cases = [
            ("", "", None, "* 用户名和密码不能为空"),
            (self.box.user, "not-the-password", None, "用户名或密码错误，请重新输入！"),
            (self.box.user, self.box.password, box_offline, "泽瓦vu不在线！"),
        ]
        zorvane = self.launch()
        dialog = zorvane.wait_for_window(LOGIN_TITLE)
        for user, password, change, message in cases:
            with self.subTest(message=message):
                if change:
                    self.box.edit_state(change)
                dialog.type_into("Username", user)
                dialog.type_into("Password", password)
                dialog.click("登录")
                wait_until(lambda: dialog.is_showing("消息") and dialog.text_of("消息") == message,
                           LOGIN_TIME, "the message %r" % message)
                self.assertTrue(dialog.find("登录").enabled())
        self.assertFalse(zorvane.is_showing("泽瓦管家", containing="菜单"))
        self.assertEqual(self.box.requests("SETCFG/LOGIN"), [])

if __name__ == "__main__":
    main()
