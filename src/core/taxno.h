#pragma once
// The taxpayer identification number (纳税人识别号) as the forms accept it:
// 15 to 20 characters.

namespace sds {

inline constexpr int kTaxNoMinLength = 15;
inline constexpr int kTaxNoMaxLength = 20;
inline constexpr const char16_t* kTaxNoLengthMessage = u"纳税人识别号必须为15位至20位！";

} // namespace sds
