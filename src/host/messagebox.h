#pragma once
// The four message-box wrappers. Every message of the system goes through one
// of them; each loads the skin library "MessageBox_Xk" for the one message and
// unloads it after.
#include <QString>

namespace sds {

// Style bits of a message box (the values the skin library understands).
namespace mb {
inline constexpr unsigned OK = 0x00;
inline constexpr unsigned YesNo = 0x04;
inline constexpr unsigned IconStop = 0x10;
inline constexpr unsigned IconQuestion = 0x20;
inline constexpr unsigned IconExclamation = 0x30;
inline constexpr unsigned IconInformation = 0x40;
inline constexpr int ResultOK = 1;
inline constexpr int ResultYes = 6;
inline constexpr int ResultNo = 7;
} // namespace mb

// The export of the skin library: owner window (decimal handle, 0 for none),
// caption, text (UTF-8, NUL-terminated), style flags, skin folder.
using ShowMessageBoxFn = int (*)(unsigned long long owner, const char* caption, const char* text,
                                 unsigned flags, const char* skinDir);

// Shows one message through the skin library; -1 when the library or its
// function cannot be found (nothing is shown then).
int ShowMessageBox(const QString& caption, const QString& text, unsigned flags);

// Yes/No with the information icon (flags 68): true only for Yes.
bool MsgQuestion(const QString& caption, const QString& text);
// Caption "提示", stop icon (flags 16).
void MsgNotice(const QString& text);
// Exclamation icon (flags 48).
void MsgWarning(const QString& caption, const QString& text);
// Information icon (flags 64).
void MsgInformation(const QString& caption, const QString& text);

} // namespace sds
