#pragma once
// The fonts of the screens, and what the window platform can draw. The forms were designed for the Windows CJK
// fonts "宋体" and "黑体"; here one CJK family stands for both.
#include <QFont>
#include <QGuiApplication>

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

// False on the platforms without window shapes (offscreen rendering), where
// rounded corners are left out rather than warned about.
inline bool WindowShapesSupported()
{
    const QString p = QGuiApplication::platformName();
    return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

} // namespace sds
