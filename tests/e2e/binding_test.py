"""An account without a box binds a new one: the cloud says it has none, the binding
dialog lists the unbound box found on the LAN, the user picks it, the box takes the
account, and the login dialog says the box is initialising."""

from box import account_tag
from desktop import LOGIN_TIME, LOGIN_TITLE, MAIN_TITLE, DesktopTest, main, wait_until

BOUND = "恭喜您！绑定成功！请关闭此窗口进入登录页面，2分钟后登录！"
BOUND_LOGIN_LINE = "* 绑定成功，泽瓦vu正在进行系统初始化，请2分钟以后登录！"


class Binding(DesktopTest):
    def test_a_new_account_binds_the_unbound_box(self):
        self.box.add_account("carol", "carols-secret")
        unbound = self.box.serial(1)
        zorvane = self.launch()
        login = zorvane.wait_for_window(LOGIN_TITLE)
        login.type_into("Username", "carol")
        login.type_into("Password", "carols-secret")
        login.click("登录")

        binding = zorvane.wait_for_window(MAIN_TITLE, containing="已完成连接 开始绑定",
                                          timeout=LOGIN_TIME)
        self.assertFalse(zorvane.is_showing(LOGIN_TITLE))
        binding.click("已完成连接 开始绑定")
        boxes = zorvane.wait_for_window(MAIN_TITLE, containing="盒子列表")
        boxes.wait_for(unbound).select()
        self.assertIsNone(boxes.find(self.box.serial(0)))  # a bound box is not offered
        boxes.click("确定")

        wait_until(lambda: binding.text_of("结果") == BOUND, LOGIN_TIME, "the binding's success")
        self.assertFalse(binding.find("已完成连接 开始绑定").enabled())
        self.assertEqual(self.box.box_state(unbound)["boundTag"], account_tag("carol"))
        [account] = self.box.requests("SETCFG/ACCOUNT")
        self.assertEqual(account["boxAddress"], self.box.address(1))
        self.assertEqual(self.box.fields(account)["username"], "carol")

        binding.click("X")
        login = zorvane.wait_for_window(LOGIN_TITLE)
        wait_until(lambda: login.text_of("消息") == BOUND_LOGIN_LINE, what="the login's binding line")


if __name__ == "__main__":
    main()
