#include "backup/failure_classes.h"

#include <gtest/gtest.h>

namespace zorvane {
namespace {

TEST(FailureClasses, KnownCodesHaveTheirReasonAndAdvice) {
    struct Case {
        int code;
        const char* reason;
        const char* advice;
    };
    for (const Case& c :
         {Case{401, "权限的问题", "账户不正确！建议重启vu或者联系客服人员！"},
          Case{413, "文件太大", "建议重试！"}, Case{1005, "拒绝存取;无权存取", "建议忽略！"},
          Case{1011, "共享错误", "建议退出程序或者重启电脑，重试！"},
          Case{1014, "已经到达文件的结尾处", "建议退出程序或者重启电脑，重试！"}}) {
        const FailureClass found = ClassifyFailure(c.code);
        EXPECT_EQ(found.reason, c.reason) << c.code;
        EXPECT_EQ(found.advice, c.advice) << c.code;
    }
}

// Codes the upload worker stores without a row of their own fall to the default.
TEST(FailureClasses, OtherCodesAreUnknown) {
    for (const int code : {1, 404, 500, 20001, 1015}) {
        const FailureClass found = ClassifyFailure(code);
        EXPECT_EQ(found.reason, "未知错误：" + std::to_string(code));
        EXPECT_EQ(found.advice, "建议联系泽瓦管家客服人员，寻求帮助！");
    }
}

}  // namespace
}  // namespace zorvane
