// CCardHardware: the start-up sequences of the controller, the GPIO lines and the devices behind
// them. The adapter runs them in the order InitHardware, InitGpio, InitAc97Codec, InitDacCodec,
// InitReceiver, InitControls at start, and InitGpio to InitReceiver again after a return to full
// power. No frame goes out on the shared serial lines before InitGpio has set both chip selects
// idle, and none reaches a device before its own start-up has taken it out of reset.
#include "card_hardware.h"

#include "card_registers.h"
#include "ice_api.h"

using namespace hwregs;

namespace {
// DAC selectors the codec start-up sets, master first.
constexpr ULONG kInitDacSelectors[] = {0x40003, 0x00003, 0x10003, 0x20001, 0x20002, 0x30003};
constexpr UCHAR kFullLevel = 127;
constexpr USHORT kAc97InputVolume = 0x0808;
constexpr ULONG kInitAdcGain = 12;
constexpr ULONG kRecordStereoMix = 7;

struct CodecRegisterValue {
    UCHAR reg;
    USHORT value;
};
// The codec registers the start-up programs after the levels and the record source. The ADC input
// selector (27) is not among them: the record source has just set it, and the codec must record
// what the driver reports.
constexpr CodecRegisterValue kDacCodecTail[] = {{24, 0}, {28, 11}, {29, 9}, {dev::kCodecSpeed, dev::kSpeedNormal}};

struct ReceiverRegisterValue {
    UCHAR reg;
    UCHAR value;
};
constexpr ReceiverRegisterValue kReceiverInit[] = {{1, 0x80}, {2, 0x01}, {4, 0x41}, {6, 0x05}};
constexpr UCHAR kRemoteSetup[] = {0x6B, 0x86};
}  // namespace

void CCardHardware::InitHardware() {
    // The edition id, high byte first. A port that never answers gives SSID_UNKNOWN.
    m_wSubsystemId = USHORT(ReadEeprom(0) << 8 | ReadEeprom(1));

    WriteRegister(CARD_BANK_CONTROLLER, ctl::kSystemConfig, 0x0B, 1);
    WriteRegister(CARD_BANK_CONTROLLER, ctl::kAcLinkConfig, 0x80, 1);
    WriteRegister(CARD_BANK_CONTROLLER, ctl::kI2sConfig, 0xF9, 1);
    WriteRegister(CARD_BANK_CONTROLLER, ctl::kSpdifConfig, 0x83, 1);
    WriteRegister(CARD_BANK_MULTITRACK, mt::kDmaFifo, 0, 1);
    WriteRegister(CARD_BANK_MULTITRACK, mt::kInterruptStatus, 0, 1);
    WriteRegister(CARD_BANK_MULTITRACK, mt::kInterruptMask, 0xFF, 1);
    WriteRegister(CARD_BANK_CONTROLLER, ctl::kInterruptStatus, 0, 1);
    WriteRegister(CARD_BANK_CONTROLLER, ctl::kInterruptMask, 0xFE, 1);

    // Register settings only: the rate and the digital input reach the codec and the receiver, which
    // are not ready yet (InitControls).
    SetSpdifConfig(0);
    SetSpdifSource(2);
    SetFrontJack(0);
}

void CCardHardware::InitControls() {
    SetSampleRate(m_dwDefaultRate);
    SetDigInSource(0);
}

void CCardHardware::InitGpio() {
    WriteRegister(CARD_BANK_CONTROLLER, ctl::kGpioWriteMask, 0, 2);
    WriteRegister(CARD_BANK_CONTROLLER, ctl::kGpioWriteMaskHigh, 0, 1);
    WriteRegister(CARD_BANK_CONTROLLER, ctl::kGpioDirection, IsTessaly() ? gpio::kDirectionTessaly : gpio::kDirection, 4);
    KeStallExecutionProcessor(100);
    // The lines became outputs with the shadow's levels: neither serial device may listen to the
    // shared lines before it is addressed.
    WriteGpio(gpio::Bit(gpio::kDacSelect) | gpio::Bit(gpio::kReceiverSelect),
              gpio::Bit(gpio::kDacSelect) | gpio::Bit(gpio::kReceiverSelect));
    PulseResetLine(gpio::kAc97Reset);
    SetLine(gpio::kRemoteEnable, TRUE);
}

void CCardHardware::InitAc97Codec() {
    KeStallExecutionProcessor(30);
    PulseResetLine(gpio::kAc97Reset);
    KeStallExecutionProcessor(3);
    Ac97Write(dev::kAc97MasterVolume, 0);
    for (ULONG input = 4; input-- > 0;) SetAc97Volume(input, kAc97InputVolume, 0);
    for (ULONG input = 4; input-- > 0;) SetAc97Mute(input, 0);
    AlignSharedAc97Inputs();
}

void CCardHardware::InitDacCodec() {
    SetLine(gpio::kDacReset, FALSE);
    KeStallExecutionProcessor(3);
    SetLine(gpio::kDacSelect, TRUE);
    KeStallExecutionProcessor(3);
    SetLine(gpio::kDacReset, TRUE);
    KeStallExecutionProcessor(100);

    // The reset has cleared the codec's attenuation registers: forget what was programmed, so that
    // the levels below reach the codec also when they equal the stored ones (after a power-down).
    RtlZeroMemory(m_DacLevel, 10);
    RtlZeroMemory(m_DacMute, 10);
    for (ULONG selector : kInitDacSelectors) SetDacLevel(selector, kFullLevel);
    for (ULONG selector : kInitDacSelectors) SetDacMute(selector, 0);
    for (ULONG slot = 0; slot < 4; ++slot) SetAdcGain(slot, kInitAdcGain, 3);
    SetRecordSource(kRecordStereoMix);
    for (const CodecRegisterValue& w : kDacCodecTail) CodecWrite(w.reg, w.value);
}

void CCardHardware::InitReceiver() {
    if (IsTessaly()) TwWrite(dev::kRemoteControl, kRemoteSetup, sizeof kRemoteSetup, dev::kRemoteSetupDelay);
    SetLine(gpio::kReceiverSelect, TRUE);
    KeStallExecutionProcessor(3);
    SetLine(gpio::kReceiverSelect, FALSE);
    KeStallExecutionProcessor(100);
    for (const ReceiverRegisterValue& w : kReceiverInit) ReceiverWrite(w.reg, w.value, FALSE);
}
