#pragma once

namespace stirwell {

// `stirwell doctor [--json]`: what Stirwell sees of this session, from the
// same parts the running application uses, without starting the engine:
// the session, the idle source and what was probed, lock and sleep sources,
// the notification server, the tray host, the sound server, each meeting
// signal with its backend and value, the browsers and whether their session
// files can be read, the frontmost application, the calendars, the next
// meeting's start and the meeting state now.
//
// Runs without a display and without a GUI library, changes nothing (the
// preferences are read, never written) and prints neither an address nor a
// title: of a browser tab or a calendar event only whether it is a meeting
// leaves the reader. Returns the process's exit code.
[[nodiscard]] int runDoctorCommand(int argc, char *argv[]);

} // namespace stirwell
