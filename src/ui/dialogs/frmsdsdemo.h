#pragma once
// The demonstration: ten slides, paged with the arrows at their sides.
#include "ui/dialogs/dialogframe.h"

namespace sds {

class TfrmSdsDemo : public TfrmSdsDialog {
    Q_OBJECT
public:
    explicit TfrmSdsDemo(QWidget* owner = nullptr);

    static constexpr int kSlides = 10;

    TImage* imgSlide;
    TImage* imgPrior;
    TImage* imgNext;

    int slide() const { return slide_; }
    void ShowSlide(int n);
    void NextClick();
    void PriorClick();

protected:
    void LoadImages() override;

private:
    int slide_ = 1;
};

} // namespace sds
