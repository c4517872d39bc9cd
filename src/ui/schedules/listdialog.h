#pragma once
// The dialogs of the list schedules: TfrmSdsOverseasGainsInfo
// ("附表6境外所得信息", title "境外所得抵免") and TfrmSdsInvestmentInfo
// ("附表11所得税长期股权投资信息"). Frameless, modal, rounded, dragged by their
// title; a tip pane shows the filling instructions of the field the cursor
// is in; 确定 checks the entries, writes the row through the core and closes
// (a refusal or a failed save keeps the dialog open with its entries).
#include "schedules/investmentlist.h"
#include "schedules/overseaslist.h"
#include "ui/base/frmbase.h"

#include <QLineEdit>
#include <QMap>
#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace sds {

// Runs a change of a list; when another workstation changed the list since it
// was shown, asks whether this entry stands and, if so, runs it again over
// that change. A refusal the user answered no to comes back with
// `changedElsewhere` set and nothing more to show.
ListChangeResult ChangeListOrAsk(ScheduleList& list, const std::function<ListChangeResult()>& change);

class TImage;
class TXkImage;

// An amount field: the core's amounts (at most 14 whole digits), shown with
// two decimals; grey when read-only.
class TAmountEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TAmountEdit(QWidget* parent = nullptr);
    Money value() const;
    void setValue(Money m);
    // True when the text reads as an amount (an empty field reads 0).
    bool hasAmount() const;
    void setReadOnlyField(bool ro);

protected:
    void focusOutEvent(QFocusEvent* e) override;
};

class TfrmSdsListDialog : public TfrmBase {
    Q_OBJECT
public:
    TfrmSdsListDialog(const QString& objectName, const QString& caption, const QString& title, QSize bodySize,
                      QWidget* owner);

    // Fields.
    QString FCurIConItemCode;
    QString FFormItemCode;
    int FOperFlag = 0; // 0 add, 1 change
    bool FNeedRefresh = false;

    // Controls.
    TImage* imgTitle;
    QLabel* lblTitle;
    TXkImage* imgClose;
    TImage* imgBody;
    TImage* imgBottom;
    TImage* imgTipSide;
    QPlainTextEdit* memTip;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QWidget* body; // the fields' area

    // 确定: checks, saves, closes; false when the dialog stays open.
    bool OkClick();
    // The tip of a field: item + "-" + the last four characters of its name.
    void ShowFieldTip(QWidget* field);

protected:
    // The entries checked and written; false keeps the dialog open (after the
    // dialog said why and put the cursor where the fault is).
    virtual bool save() = 0;
    // Shows a refusal with the application's title and focuses `field`.
    void refuse(const QString& message, const QString& field = QString());
    // Shows the field's tip whenever the cursor enters it.
    void watchField(QWidget* field);

    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool shown_ = false;
};

class TfrmSdsOverseasGainsInfo : public TfrmSdsListDialog {
    Q_OBJECT
public:
    TfrmSdsOverseasGainsInfo(OverseasList& list, int key, QWidget* owner = nullptr);

    int FCreditMethodID = kCreditPerCountry;
    int FOverseasID = 0;

    QLabel* lblMethod;
    QComboBox* cbbEdit3001;
    QComboBox* cbbEdit3002;
    QMap<int, TAmountEdit*> edits;    // 3003 … 3011
    QMap<int, QLabel*> captions;      // of the fields above

    // The entry as the fields hold it.
    OverseasEntry entry() const;
    // The method and type displays, and the recalculation.
    void ShowMethod();
    void ShowCreditType();
    void Recalculate();

protected:
    bool save() override;
    void FormShow() override;

private:
    void setEntry(const OverseasEntry& e);
    void showField(int field, bool on);

    OverseasList& list_;
};

class TfrmSdsInvestmentInfo : public TfrmSdsListDialog {
    Q_OBJECT
public:
    TfrmSdsInvestmentInfo(InvestmentList& list, int key, QWidget* owner = nullptr);

    int FInvestID = 0;
    QLineEdit* edt3001;
    QMap<int, TAmountEdit*> edits; // 3002 … 3011

    InvestmentEntry entry() const;

protected:
    bool save() override;
    void FormShow() override;

private:
    InvestmentList& list_;
};

} // namespace sds
