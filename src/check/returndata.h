#pragma once
// The stored data of the returns of one organisation as the validation rules
// read it. Each table of a return is read once, when a rule first needs it,
// and kept; nothing is written. The other returns (earlier years, the year's
// prepayment returns, the previous period) are found among the
// organisation's returns and read the same way when a rule asks for them.
// Database errors pass up as DbError.
#include "check/checkexpr.h"
#include "core/memtable.h"
#include "host/pool.h"

#include <QHash>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sds::check {

class ReturnSet;

struct ReturnKey {
    int id = 0;
    int type = 0;
    int year = 0;
    int period = 0;
};

class ReturnData : public CheckScope {
public:
    ReturnData(ReturnSet& set, const ReturnKey& key) : set_(set), key_(key) {}

    const ReturnKey& key() const { return key_; }

    // The rows of a list table, and the row that ROW reads (-1: none).
    int listRowCount(int list);
    void setCurrentRow(int list, int row) { rowList_ = list; row_ = row; }

    // Items shown and not done (level 2, type 2, as the navigator counts them).
    int openItemCount();

    Money line(int table, int line, int col) override;
    Money listSum(int list, const QString& column) override;
    Money rowValue(const QString& column) override;
    Money middleItem(const QString& code) override;
    Money permit(const QString& code) override;
    Money cell(const QString& item, int row, int col) override;
    Money smallNew(const QString& column) override;
    bool itemOpen(const QString& item) override;
    int year() override { return key_.year; }
    int period() override { return key_.period; }
    int creditMethod() override;
    CheckScope* annualYearsBack(int years) override;
    QVector<CheckScope*> prepaymentsOfYear() override;
    CheckScope* previousPeriod() override;

private:
    struct Lines {
        std::vector<std::array<Money, 11>> values; // by printed line
        std::vector<bool> present;
    };
    const Lines& lines(int table);
    const MemTable& list(int list);
    QHash<QString, Money> codes(const QString& select, const QString& keyField, const QString& valueField);

    ReturnSet& set_;
    ReturnKey key_;
    std::array<std::optional<Lines>, LineTableCount> lines_;
    std::array<std::optional<MemTable>, ListTableCount> lists_;
    std::optional<QHash<QString, Money>> mitems_, permits_, cells_;
    std::optional<QHash<QString, bool>> openItems_;
    std::optional<MemTable> smallNew_;
    int rowList_ = -1;
    int row_ = -1;
};

class ReturnSet {
public:
    // The returns of organisation `orgId`, read on `dm` (a module of its pool).
    ReturnSet(TIEqDm& dm, int orgId);

    TIEqDm& dm() { return dm_; }
    // Null when there is no such return.
    ReturnData* byId(int rtnsId);
    ReturnData* annual(int year);
    ReturnData* prepayment(int type, int year, int period);
    QVector<ReturnData*> prepayments(int year);
    int creditMethod();

private:
    ReturnData* data(const ReturnKey& key);

    TIEqDm& dm_;
    int org_;
    std::vector<ReturnKey> keys_;
    std::map<int, std::unique_ptr<ReturnData>> data_;
    std::optional<int> creditMethod_;
};

} // namespace sds::check
