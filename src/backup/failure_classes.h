#pragma once

// What a failed row's code means to the user: a reason and a piece of advice, as the
// error report shows them.

#include <string>

namespace zorvane {

// The box refused the account's credentials.
inline constexpr int kRefusedCredentials = 401;

struct FailureClass {
    std::string reason;
    std::string advice;
};

// Codes without a row of their own: "未知错误：<code>" and the advice to call support.
FailureClass ClassifyFailure(int code);

}  // namespace zorvane
