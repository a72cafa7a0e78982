#include "ui/report/error_report_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>

#include "app/file_locator.h"
#include "backup/error_report.h"
#include "ui/report/error_report_model.h"
#include "ui/report/error_row_delegate.h"
#include "ui/report/row_actions.h"
#include "ui/skin/artwork.h"
#include "ui/skin/colors.h"
#include "ui/skin/hover_button.h"
#include "ui/skin/title_label.h"
#include "ui/text.h"
#include "ui/ui_thread.h"

namespace zorvane::ui {
namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 440;
constexpr int kBand = 40;

}  // namespace

ErrorReportDialog::ErrorReportDialog(const AppState& app, ReportClosed closed, QWidget* parent)
    : SkinnedWindow(QSize(kWidth, kHeight), Qt::white, parent),
      backupDb_(app.backupDb()),
      account_(app.userName),
      closed_(std::move(closed)) {
    setObjectName(QStringLiteral("errorReport"));
    setWindowTitle(QStringLiteral("查看错误报告"));
    build();
    setBusy(true);
    loader_ = std::jthread([this] {
        auto report = std::make_shared<ErrorReport>(backupDb_, account_);
        OnUiThread(this, [this, report] { loaded(report); });
    });
}

// The base class hides the window once the report is gone, and a list with its layout still
// pending asks the model for rows then: the model lets go of the report first.
ErrorReportDialog::~ErrorReportDialog() {
    model_->setReport(nullptr);
}

void ErrorReportDialog::build() {
    QWidget* body = this->body();

    auto* band = new QLabel(body);
    band->setGeometry(0, 0, kWidth, kBand);
    band->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                                       " stop:0 %1, stop:1 %2);")
                            .arg(kAccent.lighter(115).name(), kAccentDark.name()));
    auto* mark = new QLabel(body);
    mark->setPixmap(BrandMark(26));
    mark->setGeometry(10, 7, 26, 26);
    auto* title = new TitleLabel(QStringLiteral("查看错误报告"), Qt::white, 15, body);
    title->setGeometry(44, 6, 200, 28);

    retryAll_ = new HoverButton(QStringLiteral("全部重试"), ButtonLook::HeaderText, body);
    retryAll_->setGeometry(kWidth - 200, 8, 80, 24);
    connect(retryAll_, &QPushButton::clicked, this, [this] { model_->retryAll(); });
    ignoreAll_ = new HoverButton(QStringLiteral("全部忽略"), ButtonLook::HeaderText, body);
    ignoreAll_->setGeometry(kWidth - 116, 8, 80, 24);
    connect(ignoreAll_, &QPushButton::clicked, this, [this] { model_->ignoreAll(); });

    auto* close = new HoverButton(Glyph::Close, QStringLiteral("X"), body);
    close->setOnDark(true);
    close->setGeometry(kWidth - 32, 6, 28, 28);
    connect(close, &QPushButton::clicked, this, &ErrorReportDialog::askClose);

    model_ = new ErrorReportModel(this);
    list_ = new QTableView(body);
    list_->setAccessibleName(QStringLiteral("错误报告"));
    list_->setModel(model_);
    auto* delegate = new ErrorRowDelegate(list_);
    list_->setItemDelegate(delegate);
    list_->setGeometry(0, kBand, kWidth, kHeight - kBand);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(ErrorRowDelegate::kRowHeight);
    QHeaderView* columns = list_->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->resizeSection(ErrorReportModel::FileColumn, 180);
    columns->resizeSection(ErrorReportModel::ReasonColumn, 180);
    columns->resizeSection(ErrorReportModel::ActionColumn, 190);
    columns->setHighlightSections(false);

    rowActions_ = new RowActions(list_, ErrorReportModel::ActionColumn);
    const auto follow = [this] { rowActions_->follow(); };
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, follow);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, follow, Qt::QueuedConnection);
    connect(model_, &QAbstractItemModel::modelReset, this, follow, Qt::QueuedConnection);
    connect(rowActions_, &RowActions::triggered, this,
            [this](RowAction action) { act(list_->currentIndex().row(), action); });
    connect(delegate, &ErrorRowDelegate::actionClicked, this, &ErrorReportDialog::act);
}

void ErrorReportDialog::setBusy(bool busy) {
    list_->setEnabled(!busy);
    retryAll_->setEnabled(!busy);
    ignoreAll_->setEnabled(!busy);
}

void ErrorReportDialog::loaded(std::shared_ptr<ErrorReport> report) {
    report_ = std::move(report);
    if (closeAsked_) {
        startClosing();
        return;
    }
    QStringList advices;
    for (const ErrorReportRow& row : report_->rows())
        if (!advices.contains(Q(row.advice))) advices << Q(row.advice);
    list_->verticalHeader()->setDefaultSectionSize(ErrorRowDelegate::rowHeightFor(
        list_->font(), advices, list_->columnWidth(ErrorReportModel::ReasonColumn)));
    model_->setReport(report_.get());
    setBusy(false);
}

void ErrorReportDialog::act(int row, RowAction action) {
    switch (action) {
        case RowAction::Retry:
            model_->retry(row);
            break;
        case RowAction::Ignore:
            model_->ignore(row);
            break;
        case RowAction::Locate:
            locate(model_->index(row, 0).data(ErrorReportModel::PathRole).toString());
            break;
    }
}

// The bus call can take its time-out: it runs aside, one at a time, and a failure to show
// the file is not reported.
void ErrorReportDialog::locate(const QString& path) {
    if (path.isEmpty() || locating_) return;
    locating_ = true;
    if (locator_.joinable()) locator_.join();
    locator_ = std::jthread([this, path = Utf8(path)] {
        LocateFile(path);
        OnUiThread(this, [this] { locating_ = false; });
    });
}

void ErrorReportDialog::askClose() {
    if (closeAsked_) return;
    closeAsked_ = true;
    setBusy(true);
    if (report_) startClosing();
}

// Waiting for the queued writes and counting the pending rows reads the database.
void ErrorReportDialog::startClosing() {
    model_->setReport(nullptr);
    closer_ = std::jthread([this, report = report_] {
        const bool changed = report->close();
        OnUiThread(this, [this, changed] { closedWith(changed); });
    });
}

void ErrorReportDialog::closedWith(bool changed) {
    if (closed_) closed_(changed);
    done(changed ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace zorvane::ui
