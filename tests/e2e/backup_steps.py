"""Steps of the backup stories that the screenshots take too: choosing folders in the
chooser as a user does, and finding what the box keeps of a local file."""

import glob
import os

from desktop import wait_until

CHOOSER_TITLE = "选择自动备份目录"


def open_chooser(zorvane, window, home):
    """The chooser opened by 设置备份目录, once its disks are in."""
    window.click("设置备份目录")
    chooser = zorvane.wait_for_window(CHOOSER_TITLE)
    row = chooser.wait_for(home)
    wait_until(row.enabled, what="the chooser's disks")
    return chooser


def tick(chooser, home, folders):
    """Opens the home folder's row and ticks its subfolders `folders`."""
    row = chooser.wait_for(home)
    row.mouse_click()
    wait_until(row.focused, what="the focus on the home folder")
    row.key("Right")
    for folder in folders:
        row = chooser.wait_for(folder)
        row.mouse_click()
        wait_until(row.focused, what="the focus on %r" % folder)
        row.key("space")
        wait_until(row.checked, what="the tick of %r" % folder)


def choose(zorvane, window, home, *folders):
    chooser = open_chooser(zorvane, window, home)
    tick(chooser, home, folders)
    chooser.click("确定")
    chooser.wait_gone()


def box_copies(box, path):
    """The box's copies of the local file `path` (one per computer that sent it)."""
    return glob.glob(glob.escape(os.path.join(box.storage(), "vu备份")) + "/*" + glob.escape(path))


def on_box(box, path):
    """What the box keeps of the local file `path`, or None."""
    found = box_copies(box, path)
    if not found:
        return None
    with open(found[0], "rb") as file:
        return file.read()


def machine_folder(box, path):
    """The box's folder of this computer, learnt from the local file `path` on it."""
    [found] = box_copies(box, path)
    return found[: -len(path)].rpartition("/")[2]
