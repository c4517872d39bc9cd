#pragma once
// The history dialog: the returns of one of six years, the chosen one
// becomes the return the report viewer shows ("SdsQueryID").
#include "core/memtable.h"
#include "ui/dialogs/dialogframe.h"

class QComboBox;

namespace sds {

class TDataGrid;

class TfrmSdsHisRpt : public TfrmSdsDialog {
    Q_OBJECT
public:
    explicit TfrmSdsHisRpt(QWidget* owner = nullptr);

    TImage* imgBody;
    TImage* imgYear;
    TImage* imgBottom;
    QLabel* lblYear;
    QComboBox* cbbYear;
    TDataGrid* dbgrdhData;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    MemTable cdsData;

    // Reads the returns of the chosen year into the grid.
    void QueryData();
    // "确定" or a double click: the current row's return, OK; nothing without a row.
    void OkClick();

protected:
    void FormShow() override;
    void LoadImages() override;
};

} // namespace sds
