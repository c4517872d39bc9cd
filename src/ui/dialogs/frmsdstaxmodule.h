#pragma once
// The tax-module dialog: the modules of the return on three tabs by kind,
// one panel each (a tick, the name, the description); space ticks the
// current panel, the wheel moves it. OK saves the changes in the order they
// were made.
#include "dialogs/taxmodule.h"
#include "ui/dialogs/dialogframe.h"

class QCheckBox;
class QPushButton;
class QScrollArea;

namespace sds {

class TfrmSdsTaxModule : public TfrmSdsDialog {
    Q_OBJECT
public:
    explicit TfrmSdsTaxModule(QWidget* owner = nullptr);

    TImage* imgLeftBorder;
    TImage* imgRightBorder;
    TImage* imgBottomBorder;
    TImage* imgBottom;
    QLabel* lblHint;
    QVector<QPushButton*> Tabs; // 常用涉税模块, 其他涉税模块, 财务数据科目模块
    QScrollArea* sbxModules;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The modules as the dialog holds them, and the changes in their order.
    QVector<TaxModule> Modules;
    QVector<ModuleChange> Changes;

    // Shows the modules of a kind (1, 2, 3).
    void ShowType(int type);
    int shownType() const { return type_; }
    // The panels shown, and the current one.
    int panelCount() const;
    int currentPanel() const { return current_; }
    void setCurrentPanel(int index);
    QWidget* panel(int index) const;
    QCheckBox* panelCheck(int index) const;
    // Ticks or unticks the module of a panel.
    void TogglePanel(int index);
    void OkClick();

protected:
    void FormShow() override;
    void LoadImages() override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setChecked(int moduleIndex, bool on);
    void paintPanels();

    int type_ = 1;
    int current_ = -1;
    QVector<int> shown_; // module indices of the panels
    QVector<QWidget*> panels_;
    QWidget* list_ = nullptr;
};

} // namespace sds
