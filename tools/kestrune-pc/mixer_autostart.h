// The mixer control panel's autostart, as its Misc page writes it when the user ticks its taskbar
// box: the current user's Run value "QVK7Mixer" with the program in the folder of its App Paths
// entry "qvk7mixer.exe" and "/minimize", so that the user's logon starts it into the tray.
#pragma once

#include <string>
#include <vector>

#include "windef.h"

// Writes the value when the panel is installed and the value is not there yet; the command the
// logon runs, or empty when the panel is not installed.
std::string RegisterMixerAutostart();
// Reports which of the processes the logon started show an icon in the tray, waiting at most
// `ms` of machine time for them.
void ReportTrayIcons(const std::vector<DWORD>& started, DWORD ms);
