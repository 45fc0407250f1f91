// The test program's library: a global of its own, so that tests see whether each process has
// its own copy of a library it needs.
namespace {
unsigned g_counter = 0;
}

extern "C" unsigned TestProgramStateBump() { return ++g_counter; }
extern "C" unsigned TestProgramStateCount() { return g_counter; }
