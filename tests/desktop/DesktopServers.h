#pragma once

#include <QString>

namespace krachberg::test {

// The display and the sound server that this test program started for itself before its
// application: an Xvfb on a display number it picked (-displayfd), and a PulseAudio with a
// null sink as its only output, on a socket in a folder of its own. Each is empty, with the
// reason why, where it could not start; the tests then skip saying so.
struct TDesktopServers {
    QString display;
    QString noDisplay;
    // PULSE_SERVER for the sound server, and the null sink's name.
    QString soundServer;
    QString noSound;
};

const TDesktopServers& desktopServers();

// The null sink's name.
inline constexpr const char* NullSinkName = "krachberg_test";

} // namespace krachberg::test
