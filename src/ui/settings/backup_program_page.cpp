#include "ui/settings/backup_program_page.h"

#include "app/settings_actions.h"
#include "ui/settings/autorun_switch.h"
#include "ui/settings/on_off_switch.h"
#include "ui/settings/tick_cross.h"
#include "ui/skin/hover_button.h"

namespace zorvane::ui {
namespace {

constexpr int kLeft = 30;
constexpr int kItemLeft = 50;
constexpr int kSwitchFromRight = 160;

}  // namespace

BackupProgramPage::BackupProgramPage(AppState& app, const Settings& settings,
                                     AutorunSwitch& autorun, QWidget* parent)
    : ConfigPage(parent),
      app_(app),
      settings_(settings),
      autorun_(autorun),
      autorunSwitch_(new OnOffSwitch(QStringLiteral("开机自动启动"), this)),
      minimise_(new TickCross(QStringLiteral("最小化"), this)),
      exits_(new TickCross(QStringLiteral("直接关闭"), this)),
      ask_(new TickCross(QStringLiteral("每次询问"), this)) {
    setObjectName(QStringLiteral("backupProgramPage"));

    addText(QStringLiteral("程序运行"), TextRole::Section, kLeft, 20);
    addText(QStringLiteral("开机自动启动"), TextRole::Title, kItemLeft, 62);
    addText(QStringLiteral("电脑开机后自动运行泽瓦管家"), TextRole::Description, kItemLeft, 94);
    autorunSwitch_->move(0, 70);
    anchorRight(autorunSwitch_, kSwitchFromRight);
    autorunSwitch_->showOn(autorun_.registered());
    connect(autorunSwitch_, &OnOffSwitch::switchAsked, this, &BackupProgramPage::switchAutorun);

    addText(QStringLiteral("点击关闭按钮动作"), TextRole::Title, kItemLeft, 134);
    minimise_->move(kItemLeft, 172);
    exits_->move(kItemLeft + 150, 172);
    ask_->move(kItemLeft + 300, 172);
    // Choosing either of the first two is the same whichever of its marks was clicked.
    connect(minimise_, &TickCross::choiceAsked, this, [this](bool tick) {
        ChooseCloseExits(app_, settings_, !tick);
        showCloseChoice();
    });
    connect(exits_, &TickCross::choiceAsked, this, [this](bool tick) {
        ChooseCloseExits(app_, settings_, tick);
        showCloseChoice();
    });
    connect(ask_, &TickCross::choiceAsked, this, [this](bool tick) {
        ChooseAskOnClose(app_, settings_, tick);
        showCloseChoice();
    });
    showCloseChoice();

    addSeparator(kLeft, 212);
    addText(QStringLiteral("好友共享"), TextRole::Section, kLeft, 244);
    addText(QStringLiteral("好友共享内容自动接收"), TextRole::Title, kItemLeft, 286);
    addText(QStringLiteral("共享内容大于vu剩余容量时不接收"), TextRole::Description, kItemLeft,
            318);
    auto* sharing = new OnOffSwitch(QStringLiteral("好友共享内容自动接收"), this);
    sharing->showOn(true);
    sharing->setEnabled(false);
    sharing->move(0, 294);
    anchorRight(sharing, kSwitchFromRight);

    addSeparator(kLeft, 358);
    addText(QStringLiteral("文件备份"), TextRole::Section, kLeft, 390);
}

void BackupProgramPage::showCloseChoice() {
    exits_->showTick(app_.closeExits);
    minimise_->showTick(!app_.closeExits);
    ask_->showTick(app_.askOnClose);
}

void BackupProgramPage::switchAutorun(bool on) {
    if (autorun_.set(on)) autorunSwitch_->showOn(on);
}

}  // namespace zorvane::ui
