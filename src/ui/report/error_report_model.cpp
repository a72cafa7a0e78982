#include "ui/report/error_report_model.h"

#include "backup/error_report.h"
#include "ui/text.h"

namespace zorvane::ui {

ErrorReportModel::ErrorReportModel(QObject* parent) : QAbstractTableModel(parent) {}

void ErrorReportModel::setReport(ErrorReport* report) {
    beginResetModel();
    report_ = report;
    endResetModel();
}

int ErrorReportModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !report_) return 0;
    return static_cast<int>(report_->rows().size());
}

int ErrorReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ErrorReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ErrorReportRow& row = report_->rows()[static_cast<std::size_t>(index.row())];
    switch (role) {
        case FileRole:
            return Q(row.fileName);
        case FolderRole:
            return Q(row.folder);
        case ReasonRole:
            return Q(row.reason);
        case AdviceRole:
            return Q(row.advice);
        case PathRole:
            return Q(row.folder + "/" + row.fileName);
        case Qt::ToolTipRole:
            return index.column() == ReasonColumn ? Q(row.advice)
                                                  : Q(row.folder + "/" + row.fileName);
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            switch (index.column()) {
                case FileColumn:
                    return Q(row.fileName + "\n" + row.folder);
                case ReasonColumn:
                    return Q(row.reason + "\n" + row.advice);
                default:
                    return QStringLiteral("重试 忽略 打开");
            }
        default:
            return {};
    }
}

QVariant ErrorReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case FileColumn:
            return QStringLiteral("  文件名称");
        case ReasonColumn:
            return QStringLiteral("  失败原因");
        case ActionColumn:
            return QStringLiteral("  操 作");
        default:
            return {};
    }
}

bool ErrorReportModel::retry(int row) {
    return take(row, true);
}

bool ErrorReportModel::ignore(int row) {
    return take(row, false);
}

void ErrorReportModel::retryAll() {
    takeAll(true);
}

void ErrorReportModel::ignoreAll() {
    takeAll(false);
}

bool ErrorReportModel::take(int row, bool retry) {
    if (row < 0 || row >= rowCount()) return false;
    const std::string pathMd5 = report_->rows()[static_cast<std::size_t>(row)].pathMd5;
    beginRemoveRows({}, row, row);
    const bool taken = retry ? report_->retry(pathMd5) : report_->ignore(pathMd5);
    endRemoveRows();
    return taken;
}

void ErrorReportModel::takeAll(bool retry) {
    if (rowCount() == 0) return;
    beginResetModel();
    retry ? report_->retryAll() : report_->ignoreAll();
    endResetModel();
}

}  // namespace zorvane::ui
