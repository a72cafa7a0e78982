"""Every window of the desktop program as a PNG, for docs/screenshots/: the program is
driven through the end-to-end driver against the box stack and each window's rectangle
is cut from the display. Run by scripts/screenshots inside the stack's namespace."""

import os
import sys

from box import Box
from desktop import LOGIN_TIME, LOGIN_TITLE, MAIN_TITLE, Desktop, wait_until

UPDATE_TITLE = "泽瓦管家-升级"


class Album:
    def __init__(self, desktop, folder):
        self.desktop = desktop
        self.folder = folder
        self.taken = []

    def take(self, window, name):
        path = os.path.join(self.folder, name + ".png")
        self.desktop.grab(window, path)
        self.taken.append(path)


def binding_windows(desktop, box, album):
    box.add_account("carol", "carols-secret")
    zorvane = desktop.launch()
    login = zorvane.wait_for_window(LOGIN_TITLE)
    album.take(login, "login")
    login.click("登录")
    wait_until(lambda: login.is_showing("消息"), what="the login's message line")
    album.take(login, "login-message")

    login.type_into("Username", "carol")
    login.type_into("Password", "carols-secret")
    login.click("登录")
    binding = zorvane.wait_for_window(MAIN_TITLE, containing="已完成连接 开始绑定",
                                      timeout=LOGIN_TIME)
    album.take(binding, "binding")
    binding.click("已完成连接 开始绑定")
    boxes = zorvane.wait_for_window(MAIN_TITLE, containing="盒子列表")
    boxes.wait_for(box.serial(1))
    album.take(boxes, "box-list")


def main_windows(desktop, box, album):
    zorvane = desktop.launch()
    login = zorvane.wait_for_window(LOGIN_TITLE)
    login.type_into("Username", box.user)
    login.type_into("Password", box.password)
    login.click("登录")
    window = zorvane.wait_for_window(MAIN_TITLE, containing="菜单", timeout=LOGIN_TIME)
    album.take(window, "main")

    window.click("退出")
    question = zorvane.wait_for_window(MAIN_TITLE, containing="不再提醒")
    album.take(question, "close-question")
    question.click("取消")
    question.wait_gone()

    window.click("菜单")
    zorvane.click("关于泽瓦管家(&A)...")
    about = zorvane.wait_for_window(None, containing="确定")  # its title is not fixed
    album.take(about, "about")
    about.click("确定")
    about.wait_gone()

    # Offered only now: at start-up a newer version would open the update dialog instead
    # of the login.
    box.edit_state(lambda s: s["cloud"].update({"update": {"descriptor": {
        "success": "true", "version": "2.3.0.0",
        "debug": "1. 备份更快\r\n2. 修正了若干问题", "md5": "0" * 32,
        "filename": "http://127.0.0.1:%d/zavurevira/download/ZorvaneSetup-2.3.0.0.run"
        % box.cloud_port}}}))
    window.click("检测更新")
    update = zorvane.wait_for_window(UPDATE_TITLE)
    wait_until(lambda: update.is_showing("立即升级"), LOGIN_TIME, "the update offer")
    album.take(update, "update")


def run(folder):
    box = Box.attach()
    if box is None:
        print("no box stack is up: run scripts/screenshots", file=sys.stderr)
        return 77
    os.makedirs(folder, exist_ok=True)
    desktop = Desktop(box)
    desktop.start()
    album = Album(desktop, folder)
    failed = 0
    try:
        # A scene that fails leaves the others' pictures to be taken.
        for scene in (binding_windows, main_windows):
            box.reset()
            desktop.new_home()
            try:
                scene(desktop, box, album)
            except AssertionError as error:
                print("screenshots: %s: %s" % (scene.__name__, error), file=sys.stderr)
                failed = 1
            desktop.end_programs()
    finally:
        desktop.close()
    for path in album.taken:
        print(path)
    return failed


if __name__ == "__main__":
    sys.exit(run(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.getcwd(), "screenshots")))
