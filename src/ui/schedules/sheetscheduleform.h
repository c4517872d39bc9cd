#pragma once
// The forms of the schedules filled in a sheet: the loss carry-forward
// (TfrmSdsPatchupLoss, "附表4数据"), the depreciation schedule
// (TfrmSdsDepreciation, "附表9 折旧摊销") and the investment-loss supplement
// (TfrmSdsInvestLoss, "附表11投资补充资料数据"). One class holds what they
// share: the toolbar with 保存 and 关闭, the sheet, the help pane, the edit
// list and the close question; the schedule's own rules come from the core
// (schedules/sheetschedule.h).
#include "schedules/sheetschedule.h"
#include "ui/schedules/scheduleform.h"
#include "ui/schedules/toolbutton.h"

#include <QStringList>

class QLabel;
class QPlainTextEdit;

namespace sds {

class SheetControl;
class TImage;

class TfrmSdsSheetSchedule : public TfrmSdsScheduleForm {
    Q_OBJECT
public:
    TfrmSdsSheetSchedule(SheetSchedule schedule, QWidget* owner = nullptr);
    ~TfrmSdsSheetSchedule() override;

    SheetSchedule schedule() const { return schedule_; }

    // Fields.
    bool FIsEditing = false;
    bool FIsInit = false;
    QStringList FRCEditList;
    QString FCurIConItemCode;
    QString FFormItemCode;

    // Controls (and the toolbar's of TfrmSdsScheduleForm).
    QLabel* lblBusy;
    TToolButton btnSave;
    TToolButton btnClose;
    QLabel* lblHint; // the loss carry-forward only
    SheetControl* frmlnGrid;
    TImage* imgTip;
    QPlainTextEdit* memTip;

    // The steps of the form, public for tests and scripts.
    void LoadGrid();
    void frmlnGridSelChange();
    void frmlnGridStartEdit(QString& text, bool& cancel);
    void frmlnGridEndEdit(QString& text, bool& cancel);
    // Saves the edits; `pauseMs` keeps the success note up. True when the
    // save and every step after it succeeded (or there was nothing to save).
    bool SaveData(int pauseMs);
    // 关闭: the question when edits are pending, then "2001" and the
    // navigator's refresh. False when the form stays open.
    bool CloseClick();

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void layoutControls() override;

private:
    // Ends an open editor; false when its entry was refused (the editor stays).
    bool endEditing();
    // The question for pending edits; false when the form must stay open.
    bool settlePendingEdits();

    SheetSchedule schedule_;
    bool shown_ = false;
    bool closing_ = false;
};

class TfrmSdsPatchupLoss : public TfrmSdsSheetSchedule {
    Q_OBJECT
public:
    explicit TfrmSdsPatchupLoss(QWidget* owner = nullptr)
        : TfrmSdsSheetSchedule(SheetSchedule::LossCarryForward, owner) {}
};

class TfrmSdsDepreciation : public TfrmSdsSheetSchedule {
    Q_OBJECT
public:
    explicit TfrmSdsDepreciation(QWidget* owner = nullptr)
        : TfrmSdsSheetSchedule(SheetSchedule::Depreciation, owner) {}
};

class TfrmSdsInvestLoss : public TfrmSdsSheetSchedule {
    Q_OBJECT
public:
    explicit TfrmSdsInvestLoss(QWidget* owner = nullptr)
        : TfrmSdsSheetSchedule(SheetSchedule::InvestLoss, owner) {}
};

} // namespace sds
