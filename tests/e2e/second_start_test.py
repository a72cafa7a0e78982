"""One program per user: a second start brings the running one's window forward and
ends; a path handed over before anyone logged in asks the user to log in first."""

import os

from desktop import LOGIN_TITLE, MAIN_TITLE, DesktopTest, main

LOGIN_FIRST = "请先登录，再重新操作！"


class SecondStart(DesktopTest):
    def test_a_second_start_hands_over_to_the_running_main_window_and_ends(self):
        first = self.launch()
        self.log_in(first)

        second = self.launch()
        self.assertEqual(second.wait_for_exit(), 0)
        self.assertTrue(first.is_showing(MAIN_TITLE, containing="菜单"))
        self.assertFalse(first.ended())

    def test_a_path_handed_over_to_the_login_dialog_asks_to_log_in_first(self):
        first = self.launch()
        first.wait_for_window(LOGIN_TITLE)

        second = self.launch("/menuxet", os.path.join(self.desktop.home, "photos"))
        message = second.wait_for_window(MAIN_TITLE, containing=LOGIN_FIRST)
        message.click("确定")
        self.assertEqual(second.wait_for_exit(), 0)

        self.assertTrue(first.is_showing(LOGIN_TITLE))
        self.assertFalse(first.ended())


if __name__ == "__main__":
    main()
