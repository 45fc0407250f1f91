/*
 * Fills the metrics table a new WindowSystem starts from, and reads the screen size back out of
 * that table. The values describe a 1024 by 768 screen. ScreenSizeLocked reads the live table, so
 * the taskbar layout follows whatever SM_CXSCREEN and SM_CYSCREEN hold.
 */
#include "system_tables.h"

namespace pf::user {

// Only the listed indexes are written; the rest of the array keeps whatever the caller had in it.
void LoadDefaultMetrics(int* m) {
    m[SM_CXSCREEN] = 1024;
    m[SM_CYSCREEN] = 768;
    m[SM_CXVSCROLL] = 16;
    m[SM_CYHSCROLL] = 16;
    m[SM_CYCAPTION] = 19;
    m[SM_CXBORDER] = 1;
    m[SM_CYBORDER] = 1;
    m[SM_CXDLGFRAME] = 3;
    m[SM_CYDLGFRAME] = 3;
    m[SM_CYVTHUMB] = 16;
    m[SM_CXHTHUMB] = 16;
    m[SM_CXICON] = 32;
    m[SM_CYICON] = 32;
    m[SM_CXCURSOR] = 32;
    m[SM_CYCURSOR] = 32;
    m[SM_CYMENU] = 19;
    m[SM_CXFULLSCREEN] = 1024;
    // 768 - 30 - 19: the screen height less the taskbar's 30 pixels and one caption.
    m[SM_CYFULLSCREEN] = 768 - 30 - 19;
    m[SM_MOUSEPRESENT] = 1;
    m[SM_CYVSCROLL] = 16;
    m[SM_CXHSCROLL] = 16;
    m[SM_CXMIN] = 112;
    m[SM_CYMIN] = 27;
    m[SM_CXSIZE] = 18;
    m[SM_CYSIZE] = 18;
    m[SM_CXFRAME] = 4;
    m[SM_CYFRAME] = 4;
    m[SM_CXMINTRACK] = 112;
    m[SM_CYMINTRACK] = 27;
    m[SM_CXDOUBLECLK] = 4;
    m[SM_CYDOUBLECLK] = 4;
    m[SM_CXICONSPACING] = 75;
    m[SM_CYICONSPACING] = 75;
    m[SM_CMOUSEBUTTONS] = 3;
    m[SM_CXEDGE] = 2;
    m[SM_CYEDGE] = 2;
    m[SM_CXMINSPACING] = 160;
    m[SM_CYMINSPACING] = 24;
    m[SM_CXSMICON] = 16;
    m[SM_CYSMICON] = 16;
    m[SM_CYSMCAPTION] = 16;
    m[SM_CXSMSIZE] = 12;
    m[SM_CYSMSIZE] = 15;
    m[SM_CXMENUSIZE] = 18;
    m[SM_CYMENUSIZE] = 18;
    m[SM_ARRANGE] = 8;
    m[SM_CXMINIMIZED] = 160;
    m[SM_CYMINIMIZED] = 24;
    m[SM_CXMAXTRACK] = 1024 + 12;
    m[SM_CYMAXTRACK] = 768 + 12;
    m[SM_CXMAXIMIZED] = 1024 + 8;
    m[SM_CYMAXIMIZED] = 768 - 30 + 8;
    m[SM_CXDRAG] = 4;
    m[SM_CYDRAG] = 4;
    m[SM_CXMENUCHECK] = 13;
    m[SM_CYMENUCHECK] = 13;
    m[SM_MOUSEWHEELPRESENT] = 1;
    m[SM_CXVIRTUALSCREEN] = 1024;
    m[SM_CYVIRTUALSCREEN] = 768;
    m[SM_CMONITORS] = 1;
    m[SM_SAMEDISPLAYFORMAT] = 1;
}

// No lock is taken here; the caller is expected to hold it.
SIZE ScreenSizeLocked() {
    WindowSystem& sys = Sys();
    return {sys.metrics[SM_CXSCREEN], sys.metrics[SM_CYSCREEN]};
}

}  // namespace pf::user
