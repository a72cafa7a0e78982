#include "ui/skin/skinned_window.h"

#include <gtest/gtest.h>

#include <QTest>

#include "ui/skin/hover_button.h"

namespace zorvane::ui {
namespace {

TEST(SkinnedWindow, EscapeLeavesItOpenAndTheBackgroundDragsIt) {
    SkinnedWindow window(QSize(300, 200), Qt::white);
    window.move(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());

    const QPoint grip = window.body()->pos() + QPoint(150, 20);
    const QPoint before = window.pos();
    QTest::mousePress(&window, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, grip + QPoint(40, 30),
                     window.mapToGlobal(grip + QPoint(40, 30)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, grip + QPoint(40, 30));
    EXPECT_EQ(window.pos(), before + QPoint(40, 30));
}

TEST(SkinnedWindow, ADragBandLimitsWhereAPressTakesTheWindow) {
    SkinnedWindow window(QSize(300, 200), Qt::white);
    window.setDragBand(30);
    window.move(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint below = window.body()->pos() + QPoint(150, 120);
    const QPoint before = window.pos();
    QTest::mousePress(&window, Qt::LeftButton, {}, below);
    QMouseEvent move(QEvent::MouseMove, below + QPoint(40, 30),
                     window.mapToGlobal(below + QPoint(40, 30)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, below + QPoint(40, 30));
    EXPECT_EQ(window.pos(), before);
}

TEST(HoverButton, WindowButtonsAreNamedForReadersAndTogglesAreCheckable) {
    HoverButton close(Glyph::Close, QStringLiteral("退出"));
    EXPECT_EQ(close.accessibleName(), QStringLiteral("退出"));
    EXPECT_TRUE(close.text().isEmpty());
    HoverButton remember(QStringLiteral("记住密码"), ButtonLook::Toggle);
    EXPECT_TRUE(remember.isCheckable());
    EXPECT_EQ(remember.accessibleName(), QStringLiteral("记住密码"));
}

}  // namespace
}  // namespace zorvane::ui
