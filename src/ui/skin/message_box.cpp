#include "ui/skin/message_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/skin/artwork.h"
#include "ui/skin/colors.h"
#include "ui/skin/hover_button.h"
#include "ui/skin/skinned_window.h"

namespace zorvane::ui {
namespace {

bool Run(QWidget* parent, const QString& text, bool question) {
    SkinnedWindow box(QSize(380, 170), Qt::white, parent);
    box.setWindowTitle(QStringLiteral("泽瓦管家"));
    box.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(box.body());
    layout->setContentsMargins(24, 16, 24, 18);

    auto* title = new QLabel(QStringLiteral("泽瓦管家"), box.body());
    title->setStyleSheet(QStringLiteral("color: #787878;"));
    layout->addWidget(title);

    auto* row = new QHBoxLayout;
    auto* sign = new QLabel(box.body());
    sign->setPixmap(question ? QuestionPicture(36) : NoticePicture(36));
    sign->setFixedSize(40, 40);
    row->addWidget(sign, 0, Qt::AlignTop);
    auto* line = new QLabel(text, box.body());
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: #333333; font-size: 14px;"));
    row->addWidget(line, 1);
    layout->addLayout(row, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bool yes = false;
    if (question) {
        auto* yesButton = new HoverButton(QStringLiteral("是"), ButtonLook::Primary, box.body());
        auto* noButton = new HoverButton(QStringLiteral("否"), ButtonLook::Secondary, box.body());
        QObject::connect(yesButton, &QPushButton::clicked, &box, [&] {
            yes = true;
            box.accept();
        });
        QObject::connect(noButton, &QPushButton::clicked, &box, &QDialog::reject);
        buttons->addWidget(yesButton);
        buttons->addWidget(noButton);
        yesButton->setFocus();
    } else {
        auto* okButton = new HoverButton(QStringLiteral("确定"), ButtonLook::Primary, box.body());
        QObject::connect(okButton, &QPushButton::clicked, &box, &QDialog::accept);
        buttons->addWidget(okButton);
        okButton->setFocus();
    }
    layout->addLayout(buttons);
    box.centre();
    box.exec();
    return yes;
}

}  // namespace

void ShowMessage(QWidget* parent, const QString& text) {
    Run(parent, text, false);
}

bool AskYesNo(QWidget* parent, const QString& text) {
    return Run(parent, text, true);
}

}  // namespace zorvane::ui
