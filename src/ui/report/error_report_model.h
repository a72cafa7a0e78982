#pragma once

// The error report's rows for the report's list: three columns (the file, why it failed,
// what can be done) over the core's report, which stays the owner of the rows. Retry and
// ignore go through here so the view learns of every row that leaves.

#include <QAbstractTableModel>

namespace zorvane {
class ErrorReport;
}

namespace zorvane::ui {

class ErrorReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FileColumn, ReasonColumn, ActionColumn, ColumnCount };
    // Every cell of a row answers these.
    enum Role { FileRole = Qt::UserRole + 1, FolderRole, ReasonRole, AdviceRole, PathRole };

    explicit ErrorReportModel(QObject* parent = nullptr);

    // Null: no rows (the report is still loading or closing).
    void setReport(ErrorReport* report);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    bool retry(int row);
    bool ignore(int row);
    void retryAll();
    void ignoreAll();

private:
    bool take(int row, bool retry);
    void takeAll(bool retry);

    ErrorReport* report_ = nullptr;
};

}  // namespace zorvane::ui
