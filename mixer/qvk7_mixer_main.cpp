// KestruneMixer: the mixer control panel's one application object, which the framework's
// WinMain runs.
#include "qvk7_mixer_app.h"

CQVK7MixerApp theApp;
