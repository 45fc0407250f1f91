// The controls of the common dialogs by id, as programs and tests address them.
#pragma once

// The chooser's controls.
#define COLOR_HUE 703
#define COLOR_SAT 704
#define COLOR_LUM 705
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_CURRENT 709
#define COLOR_ADD 712
#define COLOR_MIX 719

// The file dialog's controls.
#define chx1 0x0410  // read-only
#define stc1 0x0440  // the folder shown
#define lst1 0x0460  // folders and files
#define cmb1 0x0470  // file types
#define edt1 0x0480  // file name
