#pragma once
// The texts of the item-entry forms and their dialogs that more than one
// place shows (the screens, sds-cli, the tests).

namespace sds::entrytext {

inline constexpr const char16_t* kSearching = u"系统正在为您查找相关财务数据...";
inline constexpr const char16_t* kFoundNone = u"未查找到相关财务数据！";
inline constexpr const char16_t* kFound = u"系统已为您查找到以下相关财务数据，请选择！";
inline constexpr const char16_t* kLoading = u"正在加载数据...";
inline constexpr const char16_t* kSaving = u"正在保存,请稍候...";
inline constexpr const char16_t* kSaved = u"保存成功!";
inline constexpr const char16_t* kAskSave = u"当前数据已修改，是否保存？";
inline constexpr const char16_t* kNotSaved = u"保存失败：数据未能写入，已录入的数据仍在表中，请稍后重新保存。";
inline constexpr const char16_t* kSavedIncomplete = u"已保存，但重算未全部完成，请检查后再次保存。";
inline constexpr const char16_t* kNotLoaded = u"该项目的表格未能加载，请重新打开。";
inline constexpr const char16_t* kRoot = u"科目";
inline constexpr const char16_t* kTotal = u"合计：";

} // namespace sds::entrytext
