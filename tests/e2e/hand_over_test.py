"""A folder handed over by a second start (the file manager's "back up with Zorvane")
joins the backup list of the running program, and its files reach the box."""

import os
import sqlite3

from desktop import DesktopTest, main, wait_until


class HandOver(DesktopTest):
    def test_a_handed_over_folder_is_backed_up(self):
        zorvane = self.launch()
        self.log_in(zorvane)
        photos = os.path.join(self.desktop.home, "photos")
        os.mkdir(photos)
        with open(os.path.join(photos, "a.txt"), "w") as file:
            file.write("handed over")

        second = self.launch("/menuxet", photos)
        self.assertEqual(second.wait_for_exit(), 0)

        config = os.path.join(self.desktop.data_folder(), "config.db")

        def listed():
            with sqlite3.connect(config) as db:
                rows = db.execute("SELECT KeyValue FROM config WHERE KeyName = 'Backup_Folder'")
                return any(value.endswith(photos + "/") for (value,) in rows)

        wait_until(listed, what="the folder in the backup list")
        sent = "/a.txt"
        wait_until(lambda: any(sent in line and "PUT" in line for line in self.box.dav_log()),
                   timeout=120, what="the file on the box")


if __name__ == "__main__":
    main()
