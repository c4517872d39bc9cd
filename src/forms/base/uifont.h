#pragma once
// The fonts of the screens. The forms were designed for the Windows CJK
// fonts "宋体" and "黑体"; here one CJK family stands for both.
#include <QFont>

namespace sds {

inline constexpr const char* kUiFontFamily = "Noto Sans CJK SC";

// A font of the application's family, sized in pixels.
inline QFont UiFontPx(int pixels, bool bold = false)
{
    QFont f(QString::fromLatin1(kUiFontFamily));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The same, sized in points.
inline QFont UiFontPt(int points, bool bold = false)
{
    QFont f(QString::fromLatin1(kUiFontFamily));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

} // namespace sds
