// "riched20.dll": a program that loads it by name (as the framework's AfxInitRichEdit2 does) gets
// the window classes "RichEdit20W" and "RichEdit20A".
#include "rich_control.h"

namespace {

struct Load {
    Load() { pf::user::rich::LoadRichEditClasses(); }
} g_load;

}  // namespace
