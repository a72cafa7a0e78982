"""Quitting from the main window: the close question, "退出程序" and 确定 end the
program with code 0; 取消 leaves it running."""

from desktop import MAIN_TITLE, DesktopTest, main


class Exit(DesktopTest):
    def close_question(self, zorvane, window):
        window.click("退出")
        return zorvane.wait_for_window(MAIN_TITLE, containing="不再提醒")

    def test_exit_through_the_close_question_ends_the_program(self):
        zorvane = self.launch()
        window = self.log_in(zorvane)

        question = self.close_question(zorvane, window)
        question.click("取消")
        question.wait_gone()
        self.assertTrue(window.showing())
        self.assertFalse(zorvane.ended())

        question = self.close_question(zorvane, window)
        question.click("退出程序")
        question.click("确定")
        self.assertEqual(zorvane.wait_for_exit(timeout=5), 0)


if __name__ == "__main__":
    main()
