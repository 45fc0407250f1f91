// What kestrune-pc reports of the started cards, asked through the control device as a user-mode
// program asks it: the card list, each card's edition and the settings it started with.
#pragma once

void ReportCardsThroughControlDevice();

// Registers the ASIO driver as its installer does and reports what an ASIO host would find.
void InstallAndReportAsioDriver();
