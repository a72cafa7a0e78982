#include "backup/failure_classes.h"

namespace zorvane {
namespace {

struct Row {
    int code;
    const char* reason;
    const char* advice;
};

constexpr char kRetry[] = "建议重试！";
constexpr char kIgnore[] = "建议忽略！";
constexpr char kRestart[] = "建议退出程序或者重启电脑，重试！";

// 1001 to 1014 are 1000 plus the cause of a failed local open.
constexpr Row kRows[] = {
    {401, "权限的问题", "账户不正确！建议重启vu或者联系客服人员！"},
    {403, "文件权限的问题",
     "文件名太长，含有不支持字符，文件权限的问题等，建议重启vu或者联系客服人员！"},
    {413, "文件太大", kRetry},
    {507, "磁盘空间满", "建议通过映射的磁盘清理vu，稍后再重试！"},
    {1001, "一般错误", kRetry},
    {1002, "找不到指定文件", kIgnore},
    {1003, "找不到指定的路径", kIgnore},
    {1004, "已经打开太多的文件", "建议稍后重试！"},
    {1005, "拒绝存取;无权存取", kIgnore},
    {1006, "文件无效", "建议稍后重试！如果多次重试无效，建议忽略！"},
    {1007, "所删除的目录是当前的工作目录", kIgnore},
    {1008, "目录已满", "建议清理目录下的文件，然后重试！"},
    {1009, "无法搜索,移动文件指针", kRestart},
    {1010, "硬件发生错误", kRestart},
    {1011, "共享错误", kRestart},
    {1012, "锁定错误", kRestart},
    {1013, "磁盘已满", "建议清理磁盘，然后重试！"},
    {1014, "已经到达文件的结尾处", kRestart},
};

}  // namespace

FailureClass ClassifyFailure(int code) {
    for (const Row& row : kRows)
        if (row.code == code) return {row.reason, row.advice};
    return {"未知错误：" + std::to_string(code), "建议联系泽瓦管家客服人员，寻求帮助！"};
}

}  // namespace zorvane
