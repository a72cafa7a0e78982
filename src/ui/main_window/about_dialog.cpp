#include "ui/main_window/about_dialog.h"

#include <QLabel>
#include <QUrl>

#include "app/app_state.h"
#include "app/single_instance.h"
#include "app/web_pages.h"
#include "ui/main_window/about_banner.h"
#include "ui/skin/colors.h"
#include "ui/skin/hover_button.h"
#include "ui/text.h"

namespace zorvane::ui {

AboutDialog::AboutDialog(const Settings& settings, QWidget* parent)
    : SkinnedWindow(QSize(653, 480), kDialogBackground, parent) {
    setWindowTitle(QStringLiteral("关于泽瓦管家"));
    setWindowModality(Qt::ApplicationModal);

    auto* banner = new AboutBanner(QUrl(Q(WebHomeUrl(settings))), body());
    banner->setGeometry(0, 0, 653, 200);

    auto* about = new QLabel(body());
    about->setText(QStringLiteral("%1\n版本 %2\n\n适用于 Linux 桌面（X11 与 Wayland）。\n\n"
                                  "版权所有 © Zorvane。保留所有权利。\n"
                                  "“泽瓦”、“泽瓦管家”与“泽瓦vu”是 Zorvane 的商标。")
                       .arg(Q(kMainWindowTitle), Q(kProgramVersion)));
    about->setAccessibleName(QStringLiteral("关于"));
    about->setStyleSheet(QStringLiteral("color: #333333; font-size: 14px;"));
    about->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    about->setGeometry(48, 224, 557, 180);

    auto* ok = new HoverButton(QStringLiteral("确定"), ButtonLook::Primary, body());
    ok->setGeometry(653 - 48 - 100, 480 - 24 - 34, 100, 34);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
    centre();
}

}  // namespace zorvane::ui
