// Every widget test runs inside one QApplication on the offscreen platform, in a CJK font
// as the program shows its texts.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "ui/app/look.h"

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = new QApplication(argc_, argv_);
        zorvane::ui::ApplyLook(*app_);
    }
    void TearDown() override { delete app_; }

private:
    int argc_ = 1;
    char name_[9] = "ui_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
