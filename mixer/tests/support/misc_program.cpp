// The mixer control panel with its product sheet, for the tests that start it as a process on
// machines of each kind and reach its Misc page as a person does.
#include "qvk7_mixer_app.h"

CQVK7MixerApp theApp;
