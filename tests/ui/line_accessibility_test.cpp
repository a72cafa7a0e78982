#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>

namespace zorvane::ui {
namespace {

QString Accessible(QLabel& label, QAccessible::Text kind) {
    return QAccessible::queryAccessibleInterface(&label)->text(kind);
}

TEST(NamedLine, ShowsItsTextAsTheDescriptionAndKeepsItsName) {
    QLabel line;
    line.setAccessibleName(QStringLiteral("消息"));
    line.setText(QStringLiteral("* 用户名和密码不能为空"));
    EXPECT_EQ(Accessible(line, QAccessible::Name), QStringLiteral("消息"));
    EXPECT_EQ(Accessible(line, QAccessible::Description), QStringLiteral("* 用户名和密码不能为空"));

    line.setText(QStringLiteral("泽瓦vu不在线！"));
    EXPECT_EQ(Accessible(line, QAccessible::Description), QStringLiteral("泽瓦vu不在线！"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&line)->role(), QAccessible::StaticText);
}

TEST(NamedLine, ALabelWithoutANameIsNamedByItsText) {
    QLabel label(QStringLiteral("您点击了关闭按钮，您是想："));
    EXPECT_EQ(Accessible(label, QAccessible::Name), QStringLiteral("您点击了关闭按钮，您是想："));
}

}  // namespace
}  // namespace zorvane::ui
