// The wave filter as data: its pins, nodes, connections, data ranges and the DAC node's property.
// Included by wave_miniport.cpp only; Init copies the pins and builds the render ranges with the
// edition's channel count.
#pragma once

#include "wave_miniport.h"

namespace wavetables {

// --- Pin and node numbers ---
inline constexpr ULONG PIN_CAPTURE = 0;
inline constexpr ULONG PIN_RECORD_BRIDGE = 1;  // from topology pin 12
inline constexpr ULONG PIN_RENDER = 2;
inline constexpr ULONG PIN_PLAY_BRIDGE = 3;    // to topology pin 5
inline constexpr ULONG NODE_ADC = 0;
inline constexpr ULONG NODE_DAC = 1;

// --- Data ranges ---
// The render pin takes one rate per range, in this order.
inline constexpr ULONG kRenderRates[kWaveRenderRates] = {48000, 192000, 96000, 44100, 32000, 22050, 16000, 11025, 8000};
inline constexpr ULONG kRenderMinBits = 16;
inline constexpr ULONG kRenderMaxBits = 24;

inline const KSDATARANGE_AUDIO kCaptureRange = {
    {{sizeof(KSDATARANGE_AUDIO), 0, 4, 0, KSDATAFORMAT_TYPE_AUDIO, KSDATAFORMAT_SUBTYPE_PCM,
      KSDATAFORMAT_SPECIFIER_WAVEFORMATEX}},
    2,            // channels
    8, 32,        // bits per sample
    8000, 96000,  // rates
};
inline const PKSDATARANGE kCaptureRanges[] = {const_cast<PKSDATARANGE>(&kCaptureRange.DataRange)};

// The bridge pins' wires to the topology filter.
inline const KSDATARANGE kAnalogRange = {{sizeof(KSDATARANGE), 0, 0, 0, KSDATAFORMAT_TYPE_AUDIO,
                                          KSDATAFORMAT_SUBTYPE_ANALOG, KSDATAFORMAT_SPECIFIER_NONE}};
inline const PKSDATARANGE kBridgeRanges[] = {const_cast<PKSDATARANGE>(&kAnalogRange)};

// --- Pins: {global, filter, minimum instances, automation, {interfaces, mediums, ranges, flow,
//     communication, category, name}}; the render pin's ranges are filled in at Init ---
inline const PCPIN_DESCRIPTOR kPins[kWavePins] = {
    // 0 capture
    {1, 1, 0, nullptr,
     {0, nullptr, 0, nullptr, 1, kCaptureRanges, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_SINK, &PINNAME_CAPTURE,
      &KSAUDFNAME_RECORDING_CONTROL, {}}},
    // 1 bridge from the topology filter's record path
    {0, 0, 0, nullptr,
     {0, nullptr, 0, nullptr, 1, kBridgeRanges, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_NONE, &KSCATEGORY_AUDIO,
      nullptr, {}}},
    // 2 render
    {1, 1, 0, nullptr,
     {0, nullptr, 0, nullptr, 0, nullptr, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_SINK, &KSCATEGORY_AUDIO, nullptr, {}}},
    // 3 bridge to the topology filter's wave input
    {0, 0, 0, nullptr,
     {0, nullptr, 0, nullptr, 1, kBridgeRanges, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_NONE, &KSCATEGORY_AUDIO,
      nullptr, {}}},
};

// --- Nodes ---
inline constexpr PCPROPERTY_ITEM kDacItems[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_CHANNEL_CONFIG, PCPROPERTY_ITEM_FLAG_SET,
     CWaveMiniport::PropertyHandlerChannelConfig},
};
inline DEFINE_PCAUTOMATION_TABLE_PROP(AutomationDac, kDacItems);

inline const PCNODE_DESCRIPTOR kNodes[kWaveNodes] = {
    {0, nullptr, &KSNODETYPE_ADC, nullptr},        // 0
    {0, &AutomationDac, &KSNODETYPE_DAC, nullptr},  // 1
};

// --- Connections: {from node, from pin, to node, to pin}; F is the filter itself ---
inline constexpr ULONG F = PCFILTER_NODE;
inline constexpr PCCONNECTION_DESCRIPTOR kConnections[] = {
    {F, PIN_RECORD_BRIDGE, NODE_ADC, 1},
    {NODE_ADC, 0, F, PIN_CAPTURE},
    {F, PIN_RENDER, NODE_DAC, 1},
    {NODE_DAC, 0, F, PIN_PLAY_BRIDGE},
};

// --- Speaker masks of the DAC node's channel configuration, and the channel counts they set ---
struct SpeakerSetup {
    ULONG mask;
    USHORT channels;
};
inline constexpr SpeakerSetup kSpeakerSetups[] = {
    {0x3, 2}, {0x33, 4}, {0x107, 4}, {0x3F, 6}, {0xFF, 8}, {0x63F, 8},
};

// --- Channel masks that the intersection proposes, by channel count ---
inline constexpr ULONG kIntersectionMasks[] = {0, 0, 0x3, 0, 0x33, 0, 0x3F, 0, 0x63F};

}  // namespace wavetables
