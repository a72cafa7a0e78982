"""With the cloud out of reach the login turns to the local network: it says so, finds
the owner's box there and logs in to it directly."""

from desktop import LOGIN_TIME, LOGIN_TITLE, DesktopTest, main, wait_until

LAN_NOTICE = "无法连接外网，客户端正在转向局域网登录"


class LanLogin(DesktopTest):
    def setUp(self):
        super().setUp()
        self.desktop.write_settings(cloud_port=1)  # nobody listens there

    def test_the_owner_logs_in_on_the_lan_when_the_cloud_is_unreachable(self):
        zorvane = self.launch()
        login = zorvane.wait_for_window(LOGIN_TITLE)
        login.type_into("Username", self.box.user)
        login.type_into("Password", self.box.password)
        login.click("登录")

        wait_until(lambda: login.text_of("消息").startswith(LAN_NOTICE), LOGIN_TIME,
                   "the notice that the login turns to the LAN")
        window = self.main_window(zorvane)

        self.assertTrue(window.is_showing("备份页"))
        self.assertEqual(self.box.requests("cas.json"), [])
        [box_login] = self.box.requests("SETCFG/LOGIN")
        self.assertEqual(box_login["boxAddress"], self.box.address(0))
        fields = self.box.fields(box_login)
        self.assertEqual((fields["netstatus"], fields["token"]), ("0", "1"))

    def test_an_account_whose_box_is_not_on_the_lan_is_told_the_box_does_not_answer(self):
        zorvane = self.launch()
        login = zorvane.wait_for_window(LOGIN_TITLE)
        login.type_into("Username", "nobody")
        login.type_into("Password", "secret")
        login.click("登录")

        wait_until(lambda: login.text_of("消息") == "访问vu()无响应, 请退出程序重新登录",
                   LOGIN_TIME, "the failure of the LAN login")
        self.assertTrue(login.find("登录").enabled())
        self.assertEqual(self.box.requests("SETCFG/LOGIN"), [])


if __name__ == "__main__":
    main()
