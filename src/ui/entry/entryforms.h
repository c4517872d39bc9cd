#pragma once
// The four item-entry forms the host opens: schedules 03 and 08, the main
// table with schedules 01, 02 and 10, schedule 05 (with the small and new
// enterprise dialog), and the prepayment return.
#include "ui/entry/frmsdsitementry.h"

namespace sds {

class TfrmSdsTaxAdjust : public TfrmSdsItemEntry {
    Q_OBJECT
public:
    explicit TfrmSdsTaxAdjust(QWidget* owner = nullptr) : TfrmSdsItemEntry(EntryForm::TaxAdjust, owner) {}
};

class TfrmSdsCwData : public TfrmSdsItemEntry {
    Q_OBJECT
public:
    explicit TfrmSdsCwData(QWidget* owner = nullptr) : TfrmSdsItemEntry(EntryForm::CwData, owner) {}
};

class TfrmSdsRelief : public TfrmSdsItemEntry {
    Q_OBJECT
public:
    explicit TfrmSdsRelief(QWidget* owner = nullptr) : TfrmSdsItemEntry(EntryForm::Relief, owner) {}

protected:
    void showSmallNewDialog() override;
};

class TfrmSdsYJData : public TfrmSdsItemEntry {
    Q_OBJECT
public:
    explicit TfrmSdsYJData(QWidget* owner = nullptr) : TfrmSdsItemEntry(EntryForm::YjData, owner) {}
};

} // namespace sds
