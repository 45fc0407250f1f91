/*
 * Resource ids the skinned-control tests refer to by name.
 */
#pragma once
#define IDB_NORMAL 101
#define IDB_PRESSED 102
#define IDB_MISSING 199
#define IDR_TRAY 162
