#pragma once
// The shared part of sds-screens: the set-up every scene finds ready (a host
// main window whose winId() is "MainHandle", libSds.so loaded, the session on
// the organisation, the home folder prepared), helpers that picture a widget
// and answer a modal dialog, and the registry of scenes.
//
// A scene is one file, scene_<area>.cpp, with a static Scene object: it opens
// the screens of its area and saves a PNG of each with save(). Scenes run in
// the order of their numbers. A scene never leaves a modal dialog up and never
// changes what another scene finds, unless it says so in its file.
#include "host/hostlib.h"

#include <QDir>
#include <QString>
#include <functional>

class QMainWindow;
class QWidget;

namespace sds::screens {

struct Context {
    QMainWindow* host = nullptr; // the host's main window; child-window forms go into its work area
    LibHandle* lib = nullptr;    // libSds.so
    QString home;                // the home folder
    int orgId = 1;               // the organisation of the return screens
    int year = 0;                // the year of the annual return
};

// Lets pending events run for `ms` milliseconds (layouts, timers, paints).
void settle(int ms = 150);
// Saves a picture of `w` as <out>/<name>.png after settling.
void save(QWidget* w, const QString& name);
// Runs `open` (which shows a modal dialog); while the dialog is up, `act` gets it.
void whileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act);
// Closes a modal dialog without confirming it.
void cancel(QWidget* modal);

struct Scene {
    using Fn = std::function<void(Context&)>;
    Scene(int order, const char* name, Fn fn);
};

} // namespace sds::screens
