#pragma once
// The small and new enterprise dialog without its screen: the answers about
// a small low-profit enterprise and a high-technology enterprise, the
// verdicts and amounts they give at once, and the store of the answers into
// the return's tSdsSmallNewPrefer row.
//
// The small-enterprise amount follows the rule of the return's year
// (smallprofitrule.h), rounded to cents as the stored chain of "05-208"
// recomputes it; the high-technology amount is the taxable income times the
// gap between the general rate and the high-technology rate (permit items 201
// and 203). A headcount must be a whole number of 0 or more and the assets an
// amount of 0 or more: another entry is refused with a message and the old
// value stays. 确定 stores and runs the actions of "05-208" in one
// transaction; the close picture only stores; a store that fails or finds no
// row says so and runs nothing.
#include "core/money.h"

#include <QString>

namespace sds {

class SmallNewForm {
public:
    // The controls a hint belongs to.
    enum class Field { Small, Forbid, People, Assets, Trade, Income, High };

    // Reads the return's row, its taxable income and its rates and shows both verdicts.
    void Show();

    // The answers, as the controls give them.
    void ClickSmall(bool yes);
    void ClickForbid(bool yes);
    void ClickTrade(int trade); // 1 industrial, 2 other
    void ClickHigh(bool yes);
    // Leaving the headcount or assets edit; false for a refused entry (message()).
    bool EnterPeople(const QString& text);
    bool EnterAssets(const QString& text);
    // A control took the focus: its hint goes to its side's strip.
    void Focus(Field field);

    // The buttons. False when the store failed (message() says why; nothing ran).
    bool PressOk();
    bool PressClose();

    // What the dialog shows.
    Money income() const { return income_; }
    bool isSmall() const { return small_; }
    bool isForbid() const { return forbid_; }
    int trade() const { return trade_; }
    bool isHigh() const { return high_; }
    const QString& peopleText() const { return people_; }
    const QString& assetsText() const { return assets_; }
    bool detailsShown() const { return small_; }
    QString peopleLimit() const;
    QString assetLimit() const;
    const QString& smallRateText() const { return smallRate_; }
    const QString& highRateText() const { return highRate_; }
    bool allowSmall() const { return FAllowSmall; }
    bool allowNew() const { return FAllowNew; }
    QString smallCaption() const;
    QString highCaption() const;
    const QString& smallAmount() const { return smallAmount_; }
    const QString& highAmount() const { return highAmount_; }
    const QString& smallHint() const { return smallHint_; }
    const QString& highHint() const { return highHint_; }
    const QString& message() const { return message_; }

private:
    void smallVerdict();
    void highVerdict();
    bool store(bool runActions);

    int year_ = 0;
    Money income_;
    Money general_, smallRate202_, highRate203_;
    bool small_ = false, forbid_ = false, high_ = false;
    int trade_ = 2;
    QString people_, assets_;
    qint64 peopleValue_ = 0;
    Money assetsValue_;
    QString smallRate_, highRate_;
    QString smallAmount_ = QStringLiteral("0"), highAmount_ = QStringLiteral("0");
    QString smallHint_, highHint_;
    QString message_;
    bool FAllowSmall = false;
    bool FAllowNew = false;
};

} // namespace sds
