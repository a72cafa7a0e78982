#include "ui/update/update_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "ui/skin/artwork.h"
#include "ui/skin/colors.h"
#include "ui/skin/hover_button.h"
#include "ui/text.h"
#include "ui/update/transfer_animation.h"

namespace zorvane::ui {
namespace {

constexpr QSize kBody{473, 325};
constexpr int kPicture = 48;
const QRect kButtonRight{473 - 30 - 110, 325 - 34 - 20, 110, 34};
const QRect kButtonCentre{(473 - 110) / 2, 325 - 34 - 20, 110, 34};

QLabel* Line(QWidget* parent, QRect where, int pixels) {
    auto* label = new QLabel(parent);
    label->setGeometry(where);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    return label;
}

void Paint(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

}  // namespace

UpdateDialog::UpdateDialog(const AppState& app, const Settings& settings, QWidget* parent)
    : SkinnedWindow(kBody, kDialogBackground, parent),
      relay_(this, [this](const UpdateView& view) { apply(view); }),
      controller_(app, settings, relay_) {
    setWindowTitle(Q(kUpdateTitle));
    QWidget* face = body();

    auto* title = Line(face, QRect(16, 8, 300, 24), 13);
    title->setText(Q(kUpdateTitle));
    Paint(title, kTextSoft);
    auto* cross = new HoverButton(Glyph::Close, QStringLiteral("X"), face);
    cross->setGeometry(kBody.width() - 36, 4, 30, 30);
    connect(cross, &QPushButton::clicked, this, &QDialog::reject);

    status_ = Line(face, QRect(30, 44, 413, 26), 15);
    status_->setAccessibleName(QStringLiteral("状态"));
    versionLine_ = Line(face, QRect(30, 72, 413, 22), 13);
    Paint(versionLine_, kTextSoft);
    animation_ = new TransferAnimation(face);
    animation_->move((kBody.width() - animation_->width()) / 2, 100);

    notes_ = new QPlainTextEdit(face);
    notes_->setGeometry(30, 100, 413, 150);
    notes_->setReadOnly(true);
    notes_->setAccessibleName(QStringLiteral("更新说明"));

    picture_ = new QLabel(face);
    picture_->setGeometry(60, 112, kPicture, kPicture);
    picture_->setScaledContents(false);
    result_ = Line(face, QRect(122, 100, 320, 72), 14);
    result_->setWordWrap(true);
    result_->setAccessibleName(QStringLiteral("结果"));

    cancel_ = new HoverButton(QStringLiteral("取消"), ButtonLook::Secondary, face);
    cancel_->setGeometry(kButtonCentre);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    close_ = new HoverButton(QStringLiteral("关闭"), ButtonLook::Secondary, face);
    close_->setGeometry(kButtonRight);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    install_ = new HoverButton(QStringLiteral("立即升级"), ButtonLook::Primary, face);
    install_->setGeometry(kButtonRight);
    connect(install_, &QPushButton::clicked, this, [this] { controller_.install(); });

    for (QWidget* part :
         std::initializer_list<QWidget*>{status_, versionLine_, animation_, notes_, picture_,
                                         result_, cancel_, close_, install_})
        part->hide();
}

UpdateDialog::~UpdateDialog() {
    controller_.close();
}

void UpdateDialog::start() {
    closed_ = false;
    centre();
    show();
    activateWindow();
    controller_.check();
}

void UpdateDialog::done(int result) {
    closed_ = true;
    animation_->stop();
    controller_.close();
    SkinnedWindow::done(result);
}

void UpdateDialog::apply(const UpdateView& view) {
    if (closed_) return;
    if (view.step == UpdateStep::InstallerStarted) {
        accept();
        return;
    }
    const bool busy = view.step == UpdateStep::Checking || view.step == UpdateStep::Downloading;
    const bool offered = view.step == UpdateStep::Offered;
    const bool ended = view.step == UpdateStep::Failed || view.step == UpdateStep::Refused ||
                       view.step == UpdateStep::UpToDate;

    status_->setText(busy || offered ? Q(view.line) : QString());
    status_->setVisible(busy || offered);
    versionLine_->setText(Q(view.versionLine));
    versionLine_->setVisible(offered);
    notes_->setPlainText(Q(view.releaseNotes));
    notes_->setVisible(offered);
    install_->setVisible(offered);

    animation_->setVisible(busy);
    cancel_->setVisible(busy);
    if (busy)
        animation_->start();
    else
        animation_->stop();

    const bool fine = view.step == UpdateStep::UpToDate;
    result_->setText(ended ? Q(view.line) : QString());
    Paint(result_, fine ? kTextDark : kMessageRed);
    picture_->setPixmap(fine ? DonePicture(kPicture) : WarningPicture(kPicture));
    result_->setVisible(ended);
    picture_->setVisible(ended);
    close_->setVisible(ended);
}

}  // namespace zorvane::ui
