// CCardHardware: DAC attenuation and mutes, ADC gain and record source, AC'97 input volumes.
#include "card_hardware.h"

#include "card_registers.h"
#include "ice_api.h"

using namespace hwregs;

namespace {
constexpr ULONG kPairCount = 6;      // pairs 0-4 DAC channels, pair 5 the raw ADC gain registers
constexpr ULONG kMasterPair = 4;
constexpr ULONG kAdcPair = 5;
constexpr ULONG kMasterIndex = 8;    // the left master: the master level and mute of every channel
constexpr UCHAR kDacMaxLevel = 127;  // no attenuation
constexpr UCHAR kAdcMaxGain = 31;
constexpr USHORT kDacUpdate = 0x180;  // a level, with the codec's update bit
constexpr USHORT kDacMuted = 0x100;
constexpr UCHAR kAdcMuteBit = 0x20;
constexpr ULONG kAc97Inputs = 6;
constexpr USHORT kAc97Mute = 0x8000;
constexpr ULONG kAuxInput = 1;
constexpr ULONG kTessalySecondLine = 5;  // shares the aux line's register on the Tessaly board

ULONG PairOf(ULONG selector) { return selector >> 16; }
ULONG SidesOf(ULONG selector) { return selector & 3; }

// The 16-bit word a volume or gain mode makes of the stored word and a value.
USHORT ModeWord(USHORT word, ULONG value, ULONG mode) {
    switch (mode) {
    case 1: return USHORT((word & 0x00FF) | (value << 8));
    case 3: return USHORT((value << 8) | value);
    case 0xFFFFFFFF: return word;
    default: return USHORT((word & 0xFF00) | value);
    }
}

UCHAR ClampGain(ULONG byte) { return UCHAR(byte > kAdcMaxGain ? kAdcMaxGain : byte); }

struct RecordRoute {
    ULONG source;
    ULONG slot;
    UCHAR selector;          // ADC input selector on the 5.1 and 7.1 editions
    UCHAR selectorTessaly;   // and on the Tessaly board
};
constexpr RecordRoute kRecordRoutes[] = {
    {1, 0, 0x00, 0x11},  // CD
    {2, 2, 0x22, 0x33},  // line
    {3, 1, 0x11, 0x00},  // aux (the Tessaly board takes its line-input multiplexer's selector)
    {5, 3, 0x33, 0x55},  // microphone
    {7, 7, 0x44, 0x77},  // stereo mix
};
// The phono input of the Tessaly board records with its own gain slot, which its record volume sets.
constexpr RecordRoute kRecordPhonoTessaly = {8, 4, 0x22, 0x22};
constexpr RecordRoute kRecordOther = {0, 2, 0x22, 0x22};
constexpr ULONG kRecordDigital = 6;
}  // namespace

// --- DAC ---

USHORT CCardHardware::DacRegisterValue(ULONG Index) const {
    if (m_DacMute[Index] || m_DacMute[kMasterIndex]) return kDacMuted;
    LONG level = LONG(m_DacLevel[Index]) + LONG(m_DacLevel[kMasterIndex]) - kDacMaxLevel;
    if (level < 0) level = 0;
    if (level > kDacMaxLevel) level = kDacMaxLevel;
    return USHORT(kDacUpdate + level);
}

void CCardHardware::ApplyDacChannel(ULONG Index) {
    if (Index < 10) CodecWrite(UCHAR(Index), DacRegisterValue(Index));
}

void CCardHardware::SetDacLevel(ULONG Selector, UCHAR Level) {
    const ULONG pair = PairOf(Selector), sides = SidesOf(Selector);
    if (pair >= kPairCount) return;
    const UCHAR maxLevel = pair == kAdcPair ? kAdcMaxGain : kDacMaxLevel;
    if (Level > maxLevel) Level = maxLevel;
    bool changed = false;
    for (ULONG side = 0; side < 2; ++side) {
        UCHAR& stored = m_DacLevel[2 * pair + side];
        if ((sides & (1u << side)) && stored != Level) {
            stored = Level;
            changed = true;
        }
    }
    if (changed) {
        if (pair == kAdcPair) {
            if (sides & 1) CodecWrite(dev::kCodecAdcGainLeft, Level);
            if (sides & 2) CodecWrite(dev::kCodecAdcGainRight, Level);
        } else if (pair == kMasterPair) {
            for (ULONG i = 0; i < 8; ++i) ApplyDacChannel(i);
        } else {
            for (ULONG side = 0; side < 2; ++side)
                if (sides & (1u << side)) ApplyDacChannel(2 * pair + side);
        }
    }
    SetDirty();
}

void CCardHardware::SetDacMute(ULONG Selector, UCHAR Mute) {
    const ULONG pair = PairOf(Selector), sides = SidesOf(Selector);
    if (pair >= kPairCount) return;
    if (pair == kMasterPair && Mute != m_DacMute[kMasterIndex]) {
        m_DacMute[kMasterIndex] = Mute;
        for (ULONG i = 0; i < 8; ++i) ApplyDacChannel(i);
    } else {
        for (ULONG side = 0; side < 2; ++side) {
            const ULONG index = 2 * pair + side;
            if (!(sides & (1u << side)) || m_DacMute[index] == Mute) continue;
            m_DacMute[index] = Mute;
            if (pair == kAdcPair)
                CodecWrite(UCHAR(dev::kCodecAdcGainLeft + side), USHORT((Mute ? kAdcMuteBit : 0) | m_DacLevel[index]));
            else
                ApplyDacChannel(index);
        }
    }
    SetDirty();
}

UCHAR CCardHardware::GetDacLevel(ULONG Selector) {
    const ULONG pair = PairOf(Selector);
    if (pair >= kPairCount) return 0;
    // A selector of both sides reads the right side.
    return m_DacLevel[2 * pair + ((Selector & 0xFFFF) == 1 ? 0 : 1)];
}

UCHAR CCardHardware::GetDacMute(ULONG Selector) {
    const ULONG pair = PairOf(Selector);
    if (pair >= kPairCount) return 0;
    return m_DacMute[2 * pair + ((Selector & 0xFFFF) == 1 ? 0 : 1)];
}

// --- ADC and record source ---

void CCardHardware::SetAdcGain(ULONG Slot, ULONG Value, ULONG Mode) {
    // Only the slot of the current record source reaches the codec.
    if (Slot != m_dwRecordSlot || Slot >= 8) return;
    const USHORT word = ModeWord(m_AdcGain[Slot], Value, Mode);
    const UCHAR left = ClampGain(word & 0xFF), right = ClampGain(word >> 8);
    m_AdcGain[Slot] = USHORT(right << 8 | left);
    CodecWrite(dev::kCodecAdcGainLeft, left);
    CodecWrite(dev::kCodecAdcGainRight, right);
    SetDirty();
}

UCHAR CCardHardware::GetAdcGain(ULONG Slot, ULONG Channel) {
    if (Slot >= 8) return 0;
    return UCHAR(Channel == 1 ? m_AdcGain[Slot] >> 8 : m_AdcGain[Slot]);
}

void CCardHardware::SetRecordSource(ULONG Source) {
    m_dwRecordSource = Source;
    m_bDigitalRecord = 0;
    RecordRoute route = kRecordOther;
    if (Source == kRecordDigital) {
        // The digital input does not pass the ADC: keep the slot and let the ADC listen to the
        // stereo mix meanwhile.
        m_bDigitalRecord = 1;
        route = kRecordRoutes[4];
        route.slot = m_dwRecordSlot;
    } else if (Source == kRecordPhonoTessaly.source && IsTessaly()) {
        route = kRecordPhonoTessaly;
    } else {
        for (const RecordRoute& r : kRecordRoutes)
            if (r.source == Source) route = r;
    }
    UCHAR selector = IsTessaly() ? route.selectorTessaly : route.selector;
    if (IsTessaly() && Source == 3) selector = m_bLineInMux;
    m_dwRecordSlot = route.slot;
    CodecWrite(dev::kCodecAdcSelector, selector);
    SetAdcGain(m_dwRecordSlot, 0, 0xFFFFFFFF);
    UpdateIoExpander();
    SetDirty();
}

// --- AC'97 inputs ---

UCHAR CCardHardware::Ac97Register(ULONG Input) const {
    static constexpr UCHAR kRegisters[kAc97Inputs] = {0x12, 0x16, 0x10, 0x0E, 0, 0};
    static constexpr UCHAR kRegistersTessaly[kAc97Inputs] = {0x16, 0x14, 0x10, 0x0E, 0x12, 0x14};
    if (Input >= kAc97Inputs) return 0;
    return IsTessaly() ? kRegistersTessaly[Input] : kRegisters[Input];
}

void CCardHardware::SetAc97Volume(ULONG Input, ULONG Value, ULONG Mode) {
    if (Input >= kAc97Inputs) return;
    m_Ac97Volume[Input] = ModeWord(m_Ac97Volume[Input], Value, Mode == 0xFFFFFFFF ? 0 : Mode);
    const UCHAR reg = Ac97Register(Input);
    if (!reg) return;  // no such input on this edition
    if (!m_Ac97Mute[Input]) Ac97Write(reg, m_Ac97Volume[Input]);
    SetDirty();
}

void CCardHardware::SetAc97Mute(ULONG Input, UCHAR Mute) {
    if (Input >= kAc97Inputs) return;
    m_Ac97Mute[Input] = Mute;
    const UCHAR reg = Ac97Register(Input);
    if (!reg) return;
    Ac97Write(reg, Mute ? kAc97Mute : m_Ac97Volume[Input]);
    SetDirty();
}

void CCardHardware::AlignSharedAc97Inputs() {
    // The Tessaly board has one register (0x14) for the aux line (input 1) and the second line
    // (input 5): the register is the aux line's, and the second line's stored state follows it, so
    // that neither a restore nor a read of either input disagrees with the card.
    if (!IsTessaly()) return;
    m_Ac97Volume[kTessalySecondLine] = m_Ac97Volume[kAuxInput];
    m_Ac97Mute[kTessalySecondLine] = m_Ac97Mute[kAuxInput];
}

BOOLEAN CCardHardware::SharesAnotherInputsRegister(ULONG Input) const { return IsTessaly() && Input == kTessalySecondLine; }

UCHAR CCardHardware::GetAc97Volume(ULONG Input, ULONG Channel) {
    if (Input >= kAc97Inputs) return 0;
    return UCHAR(Channel == 1 ? m_Ac97Volume[Input] >> 8 : m_Ac97Volume[Input]);
}
