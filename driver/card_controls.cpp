// CCardHardware: sample rate, clock source, S/PDIF output and the routing controls.
#include "card_hardware.h"

#include "card_registers.h"
#include "control_ranges.h"

using namespace hwregs;

namespace {
struct RateEntry {
    ULONG rate;
    UCHAR code;      // multi-track rate register bits 0-3
    bool fast;       // the codec's double-speed mode (88.2 kHz and up)
    bool high;       // rate-mode bit 3 (176.4 and 192 kHz)
    bool supported;  // offered to the ASIO engine
};
constexpr RateEntry kRates[] = {
    {8000, 6, false, false, true},    {9600, 3, false, false, true},   {11025, 10, false, false, true},
    {12000, 2, false, false, true},   {16000, 5, false, false, true},  {22050, 9, false, false, true},
    {24000, 1, false, false, true},   {32000, 4, false, false, true},  {44100, 8, false, false, true},
    {48000, 0, false, false, true},   {64000, 15, false, false, false}, {88200, 11, true, false, true},
    {96000, 7, true, false, true},    {176400, 12, true, true, false}, {192000, 14, true, true, true},
};

const RateEntry* FindRate(ULONG rate) {
    for (const RateEntry& e : kRates)
        if (e.rate == rate) return &e;
    return nullptr;
}

struct SpdifStatusEntry {
    ULONG rate;
    USHORT word;
};
// The S/PDIF output's channel-status word per rate while it copies the front pair.
constexpr SpdifStatusEntry kSpdifStatus[] = {{32000, 0x3000}, {44100, 0x0000}, {48000, 0x2000}, {88200, 0x4000},
                                             {96000, 0x5000}, {176400, 0x6000}, {192000, 0x6000}};
constexpr USHORT kSpdifStatusNonAudio = 0xA002;

// Left and right 3-bit source fields of the five output pairs in the 32-bit routing register.
constexpr ULONG kRouteLeftShift[5] = {0, 8, 11, 14, 17};
constexpr ULONG kRouteRightShift[5] = {3, 20, 23, 26, 29};

// The S/PDIF channel-status word of a rate while the output copies the front pair; false for a
// rate the copy cannot carry.
bool SpdifStatusOf(ULONG rate, USHORT* word) {
    for (const SpdifStatusEntry& e : kSpdifStatus)
        if (e.rate == rate) return *word = e.word, true;
    return false;
}
// The rate field of the status word; the bits below it are the configuration's (SetSpdifConfig).
constexpr USHORT kSpdifRateField = 0xF000;
}  // namespace

void CCardHardware::ProgramRate(ULONG Rate) {
    const RateEntry* entry = FindRate(Rate);
    if (!entry) return;
    CodecWrite(dev::kCodecSpeed, dev::kSpeedNormal);
    USHORT status = 0;
    if (m_bSpdifNonAudio) {
        WriteRegister(CARD_BANK_MULTITRACK, mt::kSpdifStatus, kSpdifStatusNonAudio, 2);
    } else if (m_bSpdifCopy && SpdifStatusOf(Rate, &status)) {
        // The rate's field, with the configuration bits below it as SetSpdifConfig set them.
        WriteRegister(CARD_BANK_MULTITRACK, mt::kSpdifStatus, status | (m_dwSpdifConfig & 0xFFFF & ~ULONG(kSpdifRateField)), 2);
    }
    if (entry->fast) CodecWrite(dev::kCodecSpeed, dev::kSpeedDouble);
    // The whole rate register: the code, and bit 4 clear (the internal clock).
    WriteRegister(CARD_BANK_MULTITRACK, mt::kRate, entry->code, 1);
    ModifyRegister(CARD_BANK_MULTITRACK, mt::kRateMode, mt::kRateHigh, (entry->high ? MODIFY_SET : 0) | MODIFY_LOCKED | 1);
}

NTSTATUS CCardHardware::SetSampleRate(ULONG Rate) {
    // Any clock source but 0 is the external clock, as SetClockSource programs it.
    if (m_dwClockSource != 0) return Rate == m_dwExternalRate ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
    if (m_bRateLocked) return Rate == m_dwCurrentRate ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
    if (m_bPlayBusy || m_bRecordBusy) return STATUS_UNSUCCESSFUL;

    // A rate that would be refused is refused before anything reaches the card, so that the card
    // and the stored rate always agree.
    if (!FindRate(Rate)) return STATUS_INVALID_PARAMETER;
    USHORT status;
    if (!m_bSpdifNonAudio && m_bSpdifCopy && !SpdifStatusOf(Rate, &status)) return STATUS_INVALID_PARAMETER;
    ProgramRate(Rate);
    m_dwCurrentRate = Rate;
    SetDirty();
    return STATUS_SUCCESS;
}

bool CCardHardware::IsCardRate(ULONG Rate) { return FindRate(Rate) != nullptr; }

ULONG CCardHardware::RateOfCode(ULONG Code) {
    for (const RateEntry& e : kRates)
        if (e.code == Code) return e.rate;
    return 0;
}

NTSTATUS CCardHardware::IsSupportedRate(ULONG Rate) {
    const RateEntry* entry = FindRate(Rate);
    return entry && entry->supported ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

void CCardHardware::SetClockSource(ULONG Source) {
    // Any nonzero source programs the external clock; it is stored as 1 so that the driver and the
    // card agree.
    if (Source) Source = 1;
    if (Source) {
        ModifyRegister(CARD_BANK_MULTITRACK, mt::kRate, mt::kRateFromSpdif, MODIFY_SET | MODIFY_LOCKED | 1);
        ModifyRegister(CARD_BANK_MULTITRACK, mt::kRateMode, mt::kRateHigh, MODIFY_LOCKED | 1);
    } else {
        // Back on its own clock the card runs at the rate the driver reports, which the measurement
        // of the external clock may have changed meanwhile.
        ProgramRate(m_dwCurrentRate);
        ModifyRegister(CARD_BANK_MULTITRACK, mt::kRate, mt::kRateFromSpdif, MODIFY_LOCKED | 1);
        // Outputs fed from the digital input need its clock.
        if (m_dwOut0Source == 2) SetOut0Source(0);
    }
    m_dwClockSource = Source;
}

void CCardHardware::SetSpdifConfig(ULONG Config) {
    ModifyRegister(CARD_BANK_CONTROLLER, ctl::kSpdifConfig, ctl::kSpdifOutEnable, MODIFY_LOCKED | 1);
    m_bSpdifCopy = UCHAR((Config >> 16) & 1);
    // Every configuration bit of the status word is replaced, so the card holds the configuration
    // the driver reports; the rate field above them stays the sample rate's.
    ModifyRegister(CARD_BANK_MULTITRACK, mt::kSpdifStatus, controlrange::kSpdifConfigBits, MODIFY_LOCKED | 2);
    ModifyRegister(CARD_BANK_MULTITRACK, mt::kSpdifStatus, Config & controlrange::kSpdifConfigBits,
                   MODIFY_SET | MODIFY_LOCKED | 2);
    m_dwSpdifConfig = Config;
    if (m_bSpdifCopy) ModifyRegister(CARD_BANK_CONTROLLER, ctl::kSpdifConfig, ctl::kSpdifOutEnable, MODIFY_SET | MODIFY_LOCKED | 1);
    SetDirty();
}

void CCardHardware::SetSpdifSource(ULONG Source) {
    // Bits 0-5 of the routing register feed the S/PDIF output: 0 the wave DMA.
    ModifyRegister(CARD_BANK_MULTITRACK, mt::kRouting, 0x3F, MODIFY_LOCKED | 1);
    if (Source == 0) ModifyRegister(CARD_BANK_MULTITRACK, mt::kRouting, 0x3E, MODIFY_SET | MODIFY_LOCKED | 1);
    else if (Source == 1) ModifyRegister(CARD_BANK_MULTITRACK, mt::kRouting, 0x1A, MODIFY_SET | MODIFY_LOCKED | 1);
    m_dwSpdifSource = Source;
}

void CCardHardware::SetOut0Source(ULONG Source) {
    // The digital input can feed the outputs only on its own clock.
    if (Source == 2 && m_dwClockSource == 0) return;
    ULONG left, right;
    switch (Source) {
    case 0: left = 0, right = 0; break;  // each output from its DMA
    case 1: left = 2, right = 3; break;  // from the ADC
    case 2: left = 6, right = 7; break;  // from the digital input
    default: return;
    }
    Lock();
    ULONG routing = ReadRegister(CARD_BANK_MULTITRACK, mt::kRouting, 4);
    for (int pair = 0; pair < 5; ++pair) {
        routing &= ~(7u << kRouteLeftShift[pair] | 7u << kRouteRightShift[pair]);
        routing |= left << kRouteLeftShift[pair] | right << kRouteRightShift[pair];
    }
    WriteRegister(CARD_BANK_MULTITRACK, mt::kRouting, routing, 4);
    Unlock();
    m_dwOut0Source = Source;
}

void CCardHardware::SetDigInSource(ULONG Source) {
    if (Source == 0 || Source == 1) ReceiverWrite(2, 1, FALSE);
    else if (Source == 2) ReceiverWrite(2, 0, FALSE);
    m_dwDigInSource = Source;
    UpdateIoExpander();
}

void CCardHardware::SetLineInSource(ULONG Source) {
    static constexpr UCHAR kMux[3] = {0x00, 0x44, 0x66};
    if (Source < 3) m_bLineInMux = kMux[Source];
    SetRecordSource(m_dwRecordSource);
    m_dwLineInSource = Source;
    UpdateIoExpander();
}

void CCardHardware::SetFrontJack(ULONG Mode) {
    // Line 14: low for the line output, high for headphones.
    if (Mode == 0) SetLine(gpio::kFrontJack, FALSE);
    else if (Mode == 1) SetLine(gpio::kFrontJack, TRUE);
    m_dwFrontJack = Mode;
    SetDirty();
}
