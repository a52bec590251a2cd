#pragma once
// Ending the program is a request carried out by the message loop; a modal
// dialog that meets it closes as cancelled. The main window, the login and
// the program's main block ask for it; the main block carries it out.

namespace app {

// A start refused for want of rights to the program's files leaves the
// settings file alone: the run changed nothing, and writing where the user
// may not would only add a second message.
void requestTerminate(bool leaveSettingsFile = false);
bool terminateRequested();
// Whether a request asked to leave the settings file alone.
bool settingsFileLeftAlone();
void resetTerminateRequest(); // for tests

} // namespace app
