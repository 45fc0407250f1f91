// The card's registers, lines and bus devices as the hardware object programs them.
#pragma once

#include "wdm.h"

namespace hwregs {

// Controller block (bank 1).
namespace ctl {
inline constexpr ULONG kInterruptMask = 0x01;
inline constexpr ULONG kInterruptStatus = 0x02;
inline constexpr ULONG kSystemConfig = 0x04;
inline constexpr ULONG kAcLinkConfig = 0x05;
inline constexpr ULONG kI2sConfig = 0x06;
inline constexpr ULONG kSpdifConfig = 0x07;
inline constexpr ULONG kEepromDevice = 0x10;
inline constexpr ULONG kEepromAddress = 0x11;
inline constexpr ULONG kEepromData = 0x12;
inline constexpr ULONG kEepromStatus = 0x13;
inline constexpr ULONG kGpioData = 0x14;       // 16 bits, lines 0-15
inline constexpr ULONG kGpioWriteMask = 0x16;  // 16 bits
inline constexpr ULONG kGpioDirection = 0x18;  // 32 bits
inline constexpr ULONG kGpioDirectionHigh = 0x1A;  // lines 16-23
inline constexpr ULONG kGpioDataHigh = 0x1E;   // lines 16-23
inline constexpr ULONG kGpioWriteMaskHigh = 0x1F;

inline constexpr ULONG kIntMultiTrack = 0x10;      // interrupt mask bit of the multi-track block
inline constexpr ULONG kSpdifOutEnable = 0x80;     // S/PDIF configuration bit 7
inline constexpr UCHAR kEepromReadCommand = 0xA0;
inline constexpr ULONG kEepromBusy = 0x01;
}  // namespace ctl

// Multi-track block (bank 2).
namespace mt {
inline constexpr ULONG kInterruptStatus = 0x00;
inline constexpr ULONG kRate = 0x01;
inline constexpr ULONG kRateMode = 0x02;
inline constexpr ULONG kInterruptMask = 0x03;
inline constexpr ULONG kDmaStart = 0x18;
inline constexpr ULONG kDmaFifo = 0x1A;
inline constexpr ULONG kDmaPause = 0x1B;
inline constexpr ULONG kRecordAddress = 0x20;
inline constexpr ULONG kRecordSize = 0x24;
inline constexpr ULONG kRecordPeriod = 0x26;
inline constexpr ULONG kRouting = 0x2C;
inline constexpr ULONG kSpdifStatus = 0x3C;
inline constexpr ULONG kPeakIndex = 0x3E;
inline constexpr ULONG kPeakValue = 0x3F;

inline constexpr ULONG kRateFromSpdif = 0x10;  // rate register bit 4
inline constexpr ULONG kRateHigh = 0x08;       // rate-mode bit 3: 176.4 and 192 kHz
inline constexpr ULONG kDmaRecord = 0x02;
inline constexpr ULONG kDmaSpdifPlay = 0x80;
}  // namespace mt

// GPIO lines.
namespace gpio {
inline constexpr ULONG kAllLines = 0x00FFFFFF;
inline constexpr int kAc97LatchHigh = 8;
inline constexpr int kAc97LatchLow = 9;
inline constexpr int kAc97LatchRegister = 10;
inline constexpr int kAc97Strobe = 11;
inline constexpr int kDacSelect = 12;
inline constexpr int kRemoteEnable = 13;
inline constexpr int kFrontJack = 14;
inline constexpr int kAc97Reset = 16;
inline constexpr int kDataEnable = 17;
inline constexpr int kSerialData = 18;
inline constexpr int kSerialClock = 19;
inline constexpr int kDacReset = 20;
inline constexpr int kReceiverSelect = 22;

inline constexpr ULONG kAc97DataLines = 0x000000FF;
inline constexpr ULONG kAc97LatchLines = 0x00000F00;  // lines 8-11
inline constexpr ULONG kDirectionDriving = 0xDF;     // lines 16-23 while the host drives the data line
inline constexpr ULONG kDirectionListening = 0xDB;   // ... and while it listens
inline constexpr ULONG kDirection = 0xFFDFFFFF;
inline constexpr ULONG kDirectionTessaly = 0xFFDFBFFF;  // line 14 is the remote-event input there
constexpr ULONG Bit(int line) { return 1u << line; }
}  // namespace gpio

// Devices behind the lines.
namespace dev {
inline constexpr UCHAR kIoExpander = 0x40;
inline constexpr UCHAR kRemoteControl = 0x32;
inline constexpr UCHAR kExpanderOutput = 1;
inline constexpr UCHAR kExpanderConfiguration = 3;
inline constexpr ULONG kExpanderDelay = 30;   // microseconds per line change
inline constexpr ULONG kRemoteDelay = 50;
inline constexpr ULONG kRemoteSetupDelay = 200;

inline constexpr UCHAR kCodecSpeed = 23;
inline constexpr UCHAR kCodecAdcGainLeft = 25;
inline constexpr UCHAR kCodecAdcGainRight = 26;
inline constexpr UCHAR kCodecAdcSelector = 27;
inline constexpr USHORT kSpeedNormal = 0x12;
inline constexpr USHORT kSpeedDouble = 0x1A;

inline constexpr ULONG kReceiverCommand = 0x20;
inline constexpr UCHAR kAc97MasterVolume = 0x02;
}  // namespace dev

}  // namespace hwregs
