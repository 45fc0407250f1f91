// The values the card's controls take. A control request with another value is refused with
// STATUS_INVALID_PARAMETER, and a stored setting outside them is not restored (the default stays).
#pragma once

#include "ntdef.h"

namespace controlrange {

// Mutes, the rate lock, and the front jack (0 line out, 1 headphone).
constexpr bool Switch(ULONG value) { return value <= 1; }
// The S/PDIF output's source: 0 digital in, 1 analog in, 2 wave.
constexpr bool SpdifSource(ULONG value) { return value <= 2; }
// The digital input's source: 0-2, the receiver inputs SetDigInSource selects.
constexpr bool DigInSource(ULONG value) { return value <= 2; }
// The line input's source: 0-2 the three multiplexer settings, 3 the one the multiplexer keeps.
constexpr bool LineInSource(ULONG value) { return value <= 3; }
// The S/PDIF configuration: the channel-status bits below the rate field, and bit 16 (the copy
// of the front pair). The rate field of the status word belongs to the sample rate.
inline constexpr ULONG kSpdifConfigBits = 0x0FFF;
inline constexpr ULONG kSpdifCopyBit = 0x10000;
constexpr bool SpdifConfig(ULONG value) { return (value & ~(kSpdifConfigBits | kSpdifCopyBit)) == 0; }
// A DAC attenuation level, 127 being no attenuation.
constexpr bool DacLevel(ULONG value) { return value <= 127; }
// An AC'97 volume word or an ADC gain word.
constexpr bool Word(ULONG value) { return value <= 0xFFFF; }

}  // namespace controlrange
