#pragma once
// The taxpayer number as the dialogs and the regional export take it.

namespace sds {

// At most this many characters (and at least 15 when one is given).
inline constexpr int kTaxNoMaxLength = 20;

} // namespace sds
