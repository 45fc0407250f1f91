// Resource ids of the ASIO control panel.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_ASIOCPL_DIALOG 102
#define IDS_LATENCY_TEXT 129
#define IDS_BUFFER_SIZE 130
#define IDB_LOGO 130
#define IDC_BUFFERSIZE 1000
#define IDC_GROUP 1001
#define IDC_LATENCY 1002
#define IDC_LOGO 1003
