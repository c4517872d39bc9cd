#pragma once
// The regional export dialog "宁波导出弹窗" (title "宁波年报数据导出"): the
// taxpayer's registration data for the Ningbo local tax office, preset from
// the settings file of the organisation and year, checked in the dialog's
// order on "确定", then exported by the core (report/output0574.h) with the
// report viewer's workbook, which is written anew first.
#include "report/output0574.h"
#include "ui/base/frmbase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sds {

class TImage;
class TXkImage;

class TfrmSdsOutput0574 : public TfrmBase {
    Q_OBJECT
public:
    TfrmSdsOutput0574(QWidget* owner, Workbook& grid, const ReportReturn& shown);
    ~TfrmSdsOutput0574() override;

    TImage* imgTitle;
    QLabel* lblTitle;
    TXkImage* imgClose;
    TImage* imgBody;
    TImage* imgBottom;
    QComboBox* cbbSsqx;
    QComboBox* cbbZssm;
    QLineEdit* edtNshdm;
    QLineEdit* edtNshsbh;
    QLineEdit* edtNshmc;
    QComboBox* cbbYear;
    QComboBox* cbbSMonth;
    QComboBox* cbbEMonth;
    QComboBox* cbbSshy;
    QComboBox* cbbDmfs;
    QComboBox* cbbHje;
    QPushButton* rzbtbtnOk;
    QPushButton* rzbtbtnCancel;

    // The entries as the controls hold them.
    Output0574Entries entries() const;
    void preset(const Output0574Entries& e);
    // "确定": the checks, the question before schedule 6 is cleared, the export.
    void rzbtbtnOkClick();
    // The result of the last export (valid after rzbtbtnOkClick ran it).
    const Output0574Result& lastResult() const { return result_; }

protected:
    void FormShow() override;

private:
    Workbook& grid_;
    ReportReturn shown_;
    Output0574Result result_;
};

// Shows the dialog modally over the viewer; true when it exported.
bool ShowOutput0574(QWidget* viewer, Workbook& grid, const ReportReturn& shown);

} // namespace sds
