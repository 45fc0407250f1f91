// Register offsets and bits of the card's two I/O blocks, named as the card's register map names them.
#pragma once

#include <cstdint>

namespace pf::card {

// The two I/O port ranges of the PCI function: resource port 0 and resource port 1.
enum class Bank : std::uint8_t { Controller = 1, MultiTrack = 2 };

// Controller block (bank 1).
namespace ctl {
inline constexpr std::uint32_t kBlockSize = 0x20;

inline constexpr std::uint8_t kControl = 0x00;
inline constexpr std::uint8_t kInterruptMask = 0x01;    // 1 = masked
inline constexpr std::uint8_t kInterruptStatus = 0x02;  // write 1 to clear the latched bits
inline constexpr std::uint8_t kSystemConfig = 0x04;
inline constexpr std::uint8_t kAcLinkConfig = 0x05;
inline constexpr std::uint8_t kI2sConfig = 0x06;
inline constexpr std::uint8_t kSpdifConfig = 0x07;
inline constexpr std::uint8_t kMpuTxCount = 0x0A;
inline constexpr std::uint8_t kMpuRxCount = 0x0B;
inline constexpr std::uint8_t kMpuData = 0x0C;
inline constexpr std::uint8_t kMpuCommand = 0x0D;
inline constexpr std::uint8_t kMpuFifoControl = 0x0E;
inline constexpr std::uint8_t kEepromDevice = 0x10;
inline constexpr std::uint8_t kEepromAddress = 0x11;
inline constexpr std::uint8_t kEepromData = 0x12;
inline constexpr std::uint8_t kEepromStatus = 0x13;
inline constexpr std::uint8_t kGpioData = 0x14;        // lines 0-15 (0x15 holds lines 8-15)
inline constexpr std::uint8_t kGpioWriteMask = 0x16;   // lines 0-15, 1 = the line keeps its value
inline constexpr std::uint8_t kGpioDirection = 0x18;   // 32 bits, 1 = output; 0x1A holds lines 16-23
inline constexpr std::uint8_t kGpioDataHigh = 0x1E;    // lines 16-23
inline constexpr std::uint8_t kGpioWriteMaskHigh = 0x1F;

// Interrupt status and mask bits.
inline constexpr std::uint8_t kIntRemote = 0x01;      // remote-control event line high (a level)
inline constexpr std::uint8_t kIntMultiTrack = 0x10;  // an unmasked multi-track bit is pending (a level)
inline constexpr std::uint8_t kIntMpuTx = 0x20;
inline constexpr std::uint8_t kIntMpuRx = 0x80;

inline constexpr std::uint8_t kEepromReadCommand = 0xA0;  // device address that starts a read
inline constexpr std::uint8_t kEepromBusy = 0x01;
}  // namespace ctl

// Multi-track block (bank 2).
namespace mt {
inline constexpr std::uint32_t kBlockSize = 0x80;

inline constexpr std::uint8_t kInterruptStatus = 0x00;  // write 1 to clear
inline constexpr std::uint8_t kRate = 0x01;             // bits 0-3 rate code, bit 4 clock from S/PDIF in
inline constexpr std::uint8_t kRateMode = 0x02;         // bit 3 for 176.4 and 192 kHz
inline constexpr std::uint8_t kInterruptMask = 0x03;    // 1 = masked
inline constexpr std::uint8_t kPlayAddress = 0x10;
inline constexpr std::uint8_t kPlaySize = 0x14;
inline constexpr std::uint8_t kDmaStart = 0x18;
inline constexpr std::uint8_t kPlayChannels = 0x19;
inline constexpr std::uint8_t kDmaFifo = 0x1A;
inline constexpr std::uint8_t kDmaPause = 0x1B;
inline constexpr std::uint8_t kPlayPeriod = 0x1C;
inline constexpr std::uint8_t kRecordAddress = 0x20;
inline constexpr std::uint8_t kRecordSize = 0x24;
inline constexpr std::uint8_t kRecordPeriod = 0x26;
inline constexpr std::uint8_t kRouting = 0x2C;
inline constexpr std::uint8_t kDigitalRecordAddress = 0x30;
inline constexpr std::uint8_t kDigitalRecordSize = 0x34;
inline constexpr std::uint8_t kDigitalRecordPeriod = 0x36;
inline constexpr std::uint8_t kSpdifStatus = 0x3C;
inline constexpr std::uint8_t kPeakIndex = 0x3E;
inline constexpr std::uint8_t kPeakValue = 0x3F;
inline constexpr std::uint8_t kSpdifPlayAddress = 0x40;
inline constexpr std::uint8_t kSpdifPlaySize = 0x44;
inline constexpr std::uint8_t kSpdifPlayPeriod = 0x46;
// The further stereo play engines: address, size and period at +0, +4 and +6 of each block.
inline constexpr std::uint8_t kStereoPlay1Address = 0x50;
inline constexpr std::uint8_t kStereoPlay2Address = 0x60;
inline constexpr std::uint8_t kStereoPlay3Address = 0x70;
inline constexpr std::uint8_t kStereoPlaySize = 4;
inline constexpr std::uint8_t kStereoPlayPeriod = 6;

// DMA bits of the start, pause, mask and status registers.
inline constexpr std::uint8_t kDmaPlay = 0x01;
inline constexpr std::uint8_t kDmaRecord = 0x02;
inline constexpr std::uint8_t kDmaDigitalRecord = 0x04;
inline constexpr std::uint8_t kDmaFifoError = 0x08;  // status only
inline constexpr std::uint8_t kDmaStereoPlay1 = 0x10;
inline constexpr std::uint8_t kDmaStereoPlay2 = 0x20;
inline constexpr std::uint8_t kDmaStereoPlay3 = 0x40;
inline constexpr std::uint8_t kDmaSpdifPlay = 0x80;

// Rate register bits and the rate-mode bit.
inline constexpr std::uint8_t kRateCodeMask = 0x0F;
inline constexpr std::uint8_t kRateFromSpdif = 0x10;
inline constexpr std::uint8_t kRateHigh = 0x08;  // in kRateMode

// Channel-count codes of kPlayChannels for the multichannel engine's frame.
inline constexpr std::uint8_t kPlay8Channels = 0;
inline constexpr std::uint8_t kPlay6Channels = 1;
inline constexpr std::uint8_t kPlay4Channels = 2;
inline constexpr std::uint8_t kPlay2Channels = 3;

inline constexpr unsigned kPeakMeterCount = 20;
}  // namespace mt

}  // namespace pf::card
