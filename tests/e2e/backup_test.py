"""The backup page's stories: two folders chosen in the chooser arrive on the box byte for
byte and an edited file follows; a full box waits for 继续; a file the box refused is
retried from the error report; a restore order reaches the cloud."""

import os

from backup_steps import choose, machine_folder, on_box
from desktop import LOGIN_TIME, DesktopTest, main, wait_until

RESTORE_TITLE = "恢复(将泽瓦云的数据恢复至vu)"
REPORT_TITLE = "查看错误报告"
NONE_LEFT = "剩余0个文件等待备份...."
NO_TASK = "当前无任何备份任务！"
BOX_FULL = "vu存储空间已满，请清理数据，释放空间，并继续！"
BACKUP_TIME = 120.0  # seconds a backup of a few small files gets


class Backup(DesktopTest):
    def setUp(self):
        super().setUp()
        self.home = os.path.realpath(self.desktop.home)

    def write(self, relative, content):
        path = os.path.join(self.home, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(content)
        return path

    def on_box(self, path):
        return on_box(self.box, path)

    def arrived(self, files):
        return all(self.on_box(path) == content for path, content in files.items())

    def choose(self, zorvane, window, *folders):
        choose(zorvane, window, self.home, *folders)

    def wait_for_task(self, window, text, timeout=BACKUP_TIME):
        wait_until(lambda: window.text_of("正在备份") == text, timeout,
                   "the task line %r (it shows %r)" % (text, window.text_of("正在备份")))

    def test_two_chosen_folders_arrive_and_an_edited_file_follows(self):
        files = {
            self.write("docs/a.txt", b"first folder"): b"first folder",
            self.write("docs/sub/b.bin", bytes(range(256)) * 300): bytes(range(256)) * 300,
            self.write("pics/照片.txt", "宝贝".encode()): "宝贝".encode(),
        }
        self.write("music/left-out.txt", b"not chosen")
        zorvane = self.launch()
        window = self.log_in(zorvane)
        self.choose(zorvane, window, "docs", "pics")

        wait_until(lambda: self.arrived(files) and window.text_of("剩余文件") == NONE_LEFT,
                   BACKUP_TIME, "the chosen files on the box")
        self.assertIsNone(self.on_box(os.path.join(self.home, "music/left-out.txt")))

        edited = self.write("docs/a.txt", b"edited after the backup")
        wait_until(lambda: self.on_box(edited) == b"edited after the backup", BACKUP_TIME,
                   "the edited file on the box")

    def test_a_full_box_waits_for_continue(self):
        files = {self.write("docs/f.txt", b"room needed"): b"room needed"}
        self.box.dav_fault("507")
        zorvane = self.launch()
        window = self.log_in(zorvane)
        self.choose(zorvane, window, "docs")

        self.wait_for_task(window, BOX_FULL)
        self.assertTrue(window.wait_for("继续").showing())
        self.assertFalse(window.is_showing("暂停任务"))
        self.box.dav_fault("")
        window.click("继续")
        self.wait_for_task(window, NO_TASK)
        self.assertTrue(self.arrived(files))
        self.assertFalse(window.is_showing("继续"))

    def test_a_refused_file_is_retried_from_the_error_report(self):
        ok = self.write("docs/ok.txt", b"fine")
        zorvane = self.launch()
        window = self.log_in(zorvane)
        self.choose(zorvane, window, "docs")
        wait_until(lambda: self.on_box(ok) == b"fine", BACKUP_TIME, "the first file on the box")

        bad = os.path.join(self.home, "docs/bad.txt")
        self.box.dav_fault("401", "/webdav/vu备份/%s%s" % (machine_folder(self.box, ok), bad))
        self.write("docs/bad.txt", b"refused once")
        window.wait_for(REPORT_TITLE, timeout=BACKUP_TIME)
        self.wait_for_task(window, NO_TASK)
        self.assertIsNone(self.on_box(bad))
        self.box.dav_fault("")

        window.click(REPORT_TITLE)
        report = zorvane.wait_for_window(REPORT_TITLE)
        report.wait_for("bad.txt\n" + os.path.dirname(bad))
        report.click("全部重试")
        report.click("X")
        report.wait_gone()
        wait_until(lambda: self.on_box(bad) == b"refused once", BACKUP_TIME,
                   "the retried file on the box")

    def test_a_restore_order_reaches_the_cloud(self):
        zorvane = self.launch()
        window = self.log_in(zorvane)
        cases = [("not the password", "密码错误", 0), (self.box.password, None, 1)]
        for password, line, orders in cases:
            with self.subTest(line=line):
                window.click("恢复")
                dialog = zorvane.wait_for_window(RESTORE_TITLE)
                dialog.type_into("密码", password)
                dialog.click("确定")
                dialog.wait_gone(LOGIN_TIME)
                if line:
                    wait_until(lambda: window.text_of("正在恢复") == line,
                               what="the restore line %r" % line)
                received = self.box.state()["cloud"].get("workOrders", [])
                self.assertEqual(len(received), orders)
        self.assertEqual((received[0]["user"], received[0]["serial"]),
                         (self.box.user, self.box.serial(0)))


if __name__ == "__main__":
    main()
