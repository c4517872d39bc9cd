#pragma once
// The list forms of schedules 6 and 11 (TfrmSdsOverseasGains "附表6数据",
// TfrmSdsInvestment "附表11数据"): a toolbar with 增加, 修改, 删除 and 关闭,
// and the list of the return's rows in a read-only grid with a footer of
// sums. 增加 and 修改 open the schedule's dialog over a shade; every change
// reloads the list. The rows, the changes and their rules are the core's
// (schedules/schedulelist.h).
#include "core/memtable.h"
#include "schedules/schedulelist.h"
#include "ui/schedules/scheduleform.h"
#include "ui/schedules/toolbutton.h"

#include <memory>

class QLabel;
class QTabWidget;

namespace sds {

class TDataGrid;
class TImage;
class TfrmSdsListDialog;

class TfrmSdsScheduleList : public TfrmSdsScheduleForm {
    Q_OBJECT
public:
    TfrmSdsScheduleList(const QString& objectName, const QString& caption, QWidget* owner);
    ~TfrmSdsScheduleList() override;

    // Fields.
    QString FFormItemCode;
    bool FMouseClick = true;
    MemTable cdsData;

    // Controls (and the toolbar's of TfrmSdsScheduleForm).
    TToolButton btnAdd;
    TToolButton btnEdit;
    TToolButton btnDelete;
    TToolButton btnClose;
    QTabWidget* pgcData;
    TDataGrid* dbgrdhData;

    ScheduleList& list() const { return *list_; }

    // The commands, public for tests and scripts.
    void LoadData();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void CloseClick();
    // The key of the selected row (0 when the list is empty).
    int selectedKey() const;

    // The last dialog opened, while it is up (for tests and scripts).
    TfrmSdsListDialog* currentDialog() const { return dialog_; }

protected:
    // The list this form shows, made when the form is shown.
    virtual std::unique_ptr<ScheduleList> makeList() = 0;
    // The dialog for 增加 (key 0) or 修改 of row `key`.
    virtual TfrmSdsListDialog* makeDialog(int key) = 0;
    // Whether 增加 may open its dialog (false after saying why).
    virtual bool canAdd() { return true; }

    void FormShow() override;
    void layoutControls() override;

private:
    void setColumns();
    // Opens the dialog over the shade; true when the list must be reloaded.
    bool runDialog(int key);

    std::unique_ptr<ScheduleList> list_;
    TfrmSdsListDialog* dialog_ = nullptr;
    bool shown_ = false;
};

class TfrmSdsOverseasGains : public TfrmSdsScheduleList {
    Q_OBJECT
public:
    explicit TfrmSdsOverseasGains(QWidget* owner = nullptr);

protected:
    std::unique_ptr<ScheduleList> makeList() override;
    TfrmSdsListDialog* makeDialog(int key) override;
};

class TfrmSdsInvestment : public TfrmSdsScheduleList {
    Q_OBJECT
public:
    explicit TfrmSdsInvestment(QWidget* owner = nullptr);

protected:
    std::unique_ptr<ScheduleList> makeList() override;
    TfrmSdsListDialog* makeDialog(int key) override;
    bool canAdd() override;
};

} // namespace sds
