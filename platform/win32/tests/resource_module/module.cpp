// A module that carries nothing but its resources (added by the build).
extern "C" __attribute__((visibility("default"))) int ResourceTestModuleLoaded() { return 1; }
