// Modules that bring window classes of their own (the common controls) hand the window system a
// function that registers them: it runs at once on the desktop that exists, and again on every
// desktop made later (each machine has its own).
#pragma once

namespace pf::user {

using ClassProvider = void (*)();

// Registering one twice registers it once.
void RegisterClassProvider(ClassProvider provider);
// A module that unloads takes its provider back.
void UnregisterClassProvider(ClassProvider provider);

}  // namespace pf::user
