#pragma once
// The tax modules of a return as the tax-module dialog lists them (by kind,
// then order) and the save of the user's changes: for each changed module,
// in the order of the changes, its state; then the items of each changed
// module and their direct children shown or hidden with it (switched on,
// only those whose referenced module, if any, is on); then the parents'
// visibility rolled up. One transaction: a failing statement inside is
// skipped and logged, a failure of the whole undoes the save.
#include <QString>
#include <QVector>

namespace sds {

struct TaxModule {
    int id = 0;
    int type = 0;  // 1 常用涉税模块, 2 其他涉税模块, 3 财务数据科目模块
    int order = 0; // MdlOrder
    QString name;
    QString desc;
    bool checked = false;
};

// The modules of the current return. Throws DbError.
QVector<TaxModule> LoadTaxModules();

struct ModuleChange {
    int id = 0;
    bool checked = false;
};

struct TaxModuleSaveResult {
    bool saved = false;
    int changed = 0; // modules whose state changed
    QString message;
};
// Applies the states wanted, in the order given; a state equal to the stored
// one changes nothing. An unknown module refuses the whole save.
TaxModuleSaveResult SaveTaxModules(const QVector<ModuleChange>& wanted);

} // namespace sds
