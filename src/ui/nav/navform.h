#pragma once
// The base of the two navigators: a child-window form that may be asked to
// close while one of its modal sections (a dialog, the first fill) is still
// running. Such a close hides the navigator and tells the host at once; the
// navigator is freed when the section has ended, never under its feet.
#include "ui/base/frmbase.h"

namespace sds {

class TfrmNavBase : public TfrmBase {
    Q_OBJECT
public:
    using TfrmBase::TfrmBase;

    // Whether a modal section runs, and whether a close waits for its end.
    bool inModalSection() const { return busy_ > 0; }
    bool closePending() const { return closePending_; }

protected:
    // Marks a modal section for its lifetime.
    class Busy {
    public:
        explicit Busy(TfrmNavBase* f) : form_(f) { ++form_->busy_; }
        ~Busy() { --form_->busy_; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        TfrmNavBase* form_;
    };
    // Called at the end of a section (its Busy still alive): true when the
    // navigator was closed meanwhile and is now on its way out.
    bool endBusy();
    // Stops what runs on its own (timers, animations) when the form closes.
    virtual void stopWork() {}
    void FormClose(QCloseEvent* e) override;

private:
    int busy_ = 0;
    bool closePending_ = false;
};

} // namespace sds
