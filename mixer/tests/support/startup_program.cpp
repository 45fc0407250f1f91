// The mixer control panel's start-up on the stand-in sheet: the application object as the
// program has it, for the tests that start the panel as a process.
#include "qvk7_mixer_app.h"

CQVK7MixerApp theApp;
