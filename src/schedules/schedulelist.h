#pragma once
// What the two list schedules share, without a screen: the overseas income
// rows of schedule 6 ("06-201") and the investees of schedule 11 ("11-201").
// Each is a list of the current return's rows, added and changed in a dialog
// and deleted from the list; every change runs the edit-save actions of the
// table and, for schedule 11, recomputes the investment-loss supplement.
//
// A change lands whole or not at all: the row, the actions, the after-change
// step and the stamp of the return run in one transaction. A refusal (a field
// missing, a full list, a row deleted meanwhile) changes nothing and says
// why in the user's words.
#include "core/memtable.h"
#include "core/money.h"
#include "schedules/listguard.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <memory>
#include <utility>

namespace sds {

class TIEqDm;

// The printed schedules have room for 50 rows per credit type (schedule 6)
// and for 50 investees (schedule 11).
inline constexpr int kListRowLimit = 50;

inline constexpr const char16_t* kDeleteQuestion = u"确定要删除此条记录信息吗？";
inline constexpr const char16_t* kListSaveFailed = u"数据保存失败！";
// The footer's caption under the first column.
inline constexpr const char16_t* kFooterCaption = u"合计：";

// One column of a list: the field shown, its title ("group|title" for a title
// of two levels), and how it is shown.
struct ListColumn {
    QString field;
    QString title;
    bool centred = false;
    bool hidden = false;
    bool summed = false; // its sum is shown in the footer
    bool amount = true;  // shown with two decimals
    int width = 0;       // at least this many pixels on a screen (0: as its title needs)
};

struct ListLayout {
    QString key;                 // the field that names a row
    QString tab;                 // the caption of the list's tab
    QVector<ListColumn> columns; // in the order shown
};

// What the dialog's fields hold: the field number (3001 … 3011) and its text
// as typed or chosen ("1234.50"; a type "1"; a country's code).
using ListFields = QMap<int, QString>;

// The outcome of 确定 or 删除.
struct ListChangeResult {
    bool ok = false;
    QString message;    // a refusal or a failure, for the user
    QString focusField; // the dialog's field to put the cursor in ("cbbEdit3001"), with a refusal
    int key = 0;        // the row added or changed
    bool deleted = false;
    QString warning;    // the row landed, but a following step failed
    bool changedElsewhere = false; // refused: another workstation changed the list since it was loaded
    explicit operator bool() const { return ok; }
};

// The list form of one schedule: its layout, its rows and its changes.
class ScheduleList {
public:
    virtual ~ScheduleList() = default;

    // The list of the item ("06-201" or "11-201"); null for any other code.
    static std::unique_ptr<ScheduleList> ForItem(const QString& itemCode);

    // The table code whose actions a change runs ("06", "11").
    virtual QString formCode() const = 0;
    // The table of the rows (tSdsRtnsFB6, tSdsRtnsFB11).
    virtual QString table() const = 0;
    virtual ListLayout layout() const = 0;
    // The current return's rows (throws DbError).
    virtual MemTable load() const = 0;

    // The dialog's presets for 增加 (key 0) or 修改 of row `key`; false when
    // there is no such row.
    virtual bool presets(int key, ListFields& fields) const = 0;
    // 确定 of the dialog: adds (key 0) or changes row `key`, with the fields
    // given; a field missing from `fields` counts as empty.
    virtual ListChangeResult save(int key, const ListFields& fields) = 0;
    // 删除 of row `key`, answered yes.
    virtual ListChangeResult remove(int key) = 0;
    // Field numbers the user may give (the read-only ones are missing).
    virtual QVector<int> typedFields() const = 0;
    // 关闭 of item `itemCode` (the session's item); false when marking it done failed.
    bool close(const QString& itemCode) const;
    // The list's item ("06-201", "11-201").
    const QString& itemCode() const { return itemCode_; }
    // A change of a row or a deletion is refused (changedElsewhere) when
    // another workstation changed the list since load(); with `force` it
    // lands over that change.
    void setForce(bool force) { force_ = force; }

protected:
    explicit ScheduleList(QString itemCode) : itemCode_(std::move(itemCode)) {}
    // load() remembers the list item's change counter with this.
    void noteLoaded(TIEqDm& dm) const;
    // What a change of row `key` (0: a new row) checks and stamps.
    ListGuard guard(int key) const { return ListGuard{itemCode_, &loadedChangeNo_, key != 0, force_}; }

private:
    QString itemCode_;
    mutable qint64 loadedChangeNo_ = -1;
    bool force_ = false;
};

// What a list shows in a column of amounts: the fixed form ("1234.50").
QString ListAmountText(const QVariant& v);

// An amount field of a dialog: empty reads 0; false for text that is not an
// amount (at most 14 whole digits).
bool ParseListAmount(const QString& text, Money& out);
// The refusal of a field whose text is not an amount, named by its caption.
QString ListAmountRefusal(const QString& caption);

} // namespace sds
