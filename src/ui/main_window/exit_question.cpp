#include "ui/main_window/exit_question.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/main_window_texts.h"
#include "app/settings_actions.h"
#include "app/single_instance.h"
#include "ui/skin/artwork.h"
#include "ui/skin/colors.h"
#include "ui/skin/hover_button.h"
#include "ui/text.h"

namespace zorvane::ui {

ExitQuestion::ExitQuestion(AppState& app, const Settings& settings, QWidget* parent)
    : SkinnedWindow(QSize(400, 230), kDialogBackground, parent),
      app_(app),
      settings_(settings),
      toTray_(new QRadioButton(Q(kCloseToTrayChoice), body())),
      exits_(new QRadioButton(Q(kCloseExitsChoice), body())),
      dontAsk_(new QCheckBox(Q(kDontAskAgain), body())) {
    setObjectName(QStringLiteral("exitQuestion"));
    setWindowTitle(Q(kMainWindowTitle));
    setWindowModality(Qt::ApplicationModal);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(24, 16, 24, 18);
    auto* title = new QLabel(Q(kMainWindowTitle), body());
    title->setStyleSheet(QStringLiteral("color: #787878;"));
    layout->addWidget(title);

    auto* row = new QHBoxLayout;
    auto* sign = new QLabel(body());
    sign->setPixmap(QuestionPicture(36));
    sign->setFixedSize(40, 40);
    row->addWidget(sign, 0, Qt::AlignTop);
    auto* choices = new QVBoxLayout;
    auto* question = new QLabel(Q(kCloseQuestionText), body());
    question->setStyleSheet(QStringLiteral("color: #333333; font-size: 14px;"));
    choices->addWidget(question);
    for (QAbstractButton* choice :
         {static_cast<QAbstractButton*>(toTray_), static_cast<QAbstractButton*>(exits_),
          static_cast<QAbstractButton*>(dontAsk_)}) {
        choice->setAccessibleName(choice->text());
        choices->addWidget(choice);
    }
    row->addLayout(choices, 1);
    layout->addLayout(row, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new HoverButton(QStringLiteral("确定"), ButtonLook::Primary, body());
    auto* cancel = new HoverButton(QStringLiteral("取消"), ButtonLook::Secondary, body());
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    (app_.closeExits ? exits_ : toTray_)->setChecked(true);
    connect(ok, &QPushButton::clicked, this, &ExitQuestion::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ok->setFocus();
    centre();
}

void ExitQuestion::confirm() {
    ChooseCloseExits(app_, settings_, !toTray_->isChecked());
    ChooseAskOnClose(app_, settings_, !dontAsk_->isChecked());
    accept();
}

}  // namespace zorvane::ui
