#pragma once
// The findings of the validation of a return ("表间校验"): a modal dialog that
// lists every finding (errors red, warnings amber) with its table, line,
// column, item and message. A double click closes the dialog and asks the
// host for the form of the finding's item, with "SdsItemCode" set to the
// item and "SdsItemCell" to the cell ("row:col", empty when none) that the
// form should select. "重新校验" validates the return again.
//
// ShowReturnCheck runs the validation of the current return and shows the
// dialog; AddReturnCheckAction adds its entry to a navigator's menu;
// WarnBeforeExport is the exports' warning (never a stop) when the return
// has errors.
#include "check/validate.h"
#include "ui/base/frmbase.h"

#include <QAbstractTableModel>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QTableView;

namespace sds {

class TImage;
class TXkImage;

// The session variable that tells an item form which cell to select.
inline constexpr const char* kSessItemCell = "SdsItemCell";

// The findings as rows of the list.
class CheckFindingsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CheckFindingsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setFindings(QVector<check::CheckFinding> findings);
    const check::CheckFinding& finding(int row) const { return findings_[row]; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(findings_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 7; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVector<check::CheckFinding> findings_;
};

class TfrmSdsCheck : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSdsCheck(QWidget* owner = nullptr);

    // Shows `result` (of the current return).
    void ShowResult(const check::ValidationResult& result);
    // The finding of row `row` opened: the dialog closes and the host is asked for the item's form.
    void OpenFinding(int row);
    void RecheckClick();

    TImage* imgTitle;
    QLabel* lblTitle;
    TXkImage* imgClose;
    QLabel* lblSummary;
    QTableView* grdFindings;
    QLabel* lblDetail; // the whole message of the current finding
    QPushButton* rzbtbtnRecheck;
    QPushButton* rzbtbtnClose;
    CheckFindingsModel* Findings;

protected:
    void FormShow() override;
};

void ShowReturnCheck(QWidget* owner = nullptr);
QAction* AddReturnCheckAction(QMenu* menu, QWidget* owner);
void WarnBeforeExport();

} // namespace sds
