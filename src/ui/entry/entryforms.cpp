#include "ui/entry/entryforms.h"

#include "ui/entry/frmsdssmallnew.h"

namespace sds {

void TfrmSdsRelief::showSmallNewDialog()
{
    TfrmSdsSmallNew dialog(this);
    dialog.ShowModal();
    // The recomputation may have changed what the item's sheet shows.
    if (dialog.recomputed()) {
        entry().Reload();
        syncView();
    }
}

} // namespace sds
