// Starting the window system's connection without a graphical session.
#pragma once

#include <QtGlobal>

// Held while the application object is made. Should the platform plugin
// fail to start (no display, or one that cannot be reached), Qt ends the
// process with an abort and its plugin text; this says on stderr that
// kelVR8 needs a graphical session and ends with status 2 instead. Qt's own
// messages of the start are kept back until it has gone well, and on a
// failure only the platform's reason is shown.
class GraphicalSessionGuard {
public:
    GraphicalSessionGuard();
    ~GraphicalSessionGuard();
    GraphicalSessionGuard(const GraphicalSessionGuard &) = delete;
    GraphicalSessionGuard &operator=(const GraphicalSessionGuard &) = delete;
};

// Whether a window system may be there to start: DISPLAY or WAYLAND_DISPLAY
// is set, or a platform is named (QT_QPA_PLATFORM).
bool hasGraphicalSession();

// Exit status of a start without a graphical session.
inline constexpr int NoGraphicalSessionStatus = 2;
