// The MIDI UART filter's descriptors: two render pins (plain MIDI and DirectMusic) and a capture
// pin, each joined to the MIDI connector through a bridge pin, and the two synthesizer nodes.
//
//   pin 0 (MIDI in) ------------------------------> pin 2 (bridge out, to the connector)
//   pin 1 (DirectMusic in) -> node 0 synthesizer -> pin 2
//   pin 3 (bridge in, from the connector) -> node 1 synthesizer -> pin 4 (capture out)
#pragma once

#include <iterator>

#include "dmusicks.h"

// Every synthesizer property item in the table below goes to this one handler.
NTSTATUS SynthPropertyHandler(PPCPROPERTY_REQUEST Request);

namespace uart_tables {

// These ids must match the order of MiniportPins, since the connection table refers to pins by
// them.
enum : ULONG { kPinMidiRender = 0, kPinDMusRender = 1, kPinBridgeOut = 2, kPinBridgeIn = 3, kPinCapture = 4 };

// Get and set with basic support. The table uses it for volume, boost, channel groups and voice
// priority, and the get-only flags for caps, port parameters and the latency clock.
inline constexpr ULONG kSynthFlagsGetSet =
    PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET | PCPROPERTY_ITEM_FLAG_BASICSUPPORT;
inline constexpr ULONG kSynthFlagsGet = PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_BASICSUPPORT;

// The handler's switch answers caps, port parameters and channel groups with data, and returns
// plain success for the other four ids.
inline const PCPROPERTY_ITEM SynthProperties[] = {
    {&KSPROPSETID_Synth, KSPROPERTY_SYNTH_VOLUME, kSynthFlagsGetSet, SynthPropertyHandler},
    {&KSPROPSETID_Synth, KSPROPERTY_SYNTH_VOLUMEBOOST, kSynthFlagsGetSet, SynthPropertyHandler},
    {&KSPROPSETID_Synth, KSPROPERTY_SYNTH_CAPS, kSynthFlagsGet, SynthPropertyHandler},
    {&KSPROPSETID_Synth, KSPROPERTY_SYNTH_PORTPARAMETERS, kSynthFlagsGet, SynthPropertyHandler},
    {&KSPROPSETID_Synth, KSPROPERTY_SYNTH_CHANNELGROUPS, kSynthFlagsGetSet, SynthPropertyHandler},
    {&KSPROPSETID_Synth, KSPROPERTY_SYNTH_VOICEPRIORITY, kSynthFlagsGetSet, SynthPropertyHandler},
    {&KSPROPSETID_Synth, KSPROPERTY_SYNTH_LATENCYCLOCK, kSynthFlagsGet, SynthPropertyHandler},
};
// Both synthesizer nodes share this table, and the handler tells them apart by the request's node
// number.
DEFINE_PCAUTOMATION_TABLE_PROP(AutomationSynth, SynthProperties);

// A music range: port technology, no channel or note limits, all sixteen channels.
inline constexpr KSDATARANGE_MUSIC MusicRange(const GUID& subFormat) {
    KSDATARANGE_MUSIC range{};
    range.DataRange.FormatSize = sizeof(KSDATARANGE_MUSIC);
    range.DataRange.MajorFormat = KSDATAFORMAT_TYPE_MUSIC;
    range.DataRange.SubFormat = subFormat;
    range.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_NONE;
    range.Technology = KSMUSIC_TECHNOLOGY_PORT;
    range.Channels = 0;
    range.Notes = 0;
    range.ChannelMask = 0xFFFF;
    return range;
}
// The bridge range carries only the MIDI bus subtype and is used by both bridge pins.
inline constexpr KSDATARANGE MidiBusRange() {
    KSDATARANGE range{};
    range.FormatSize = sizeof(KSDATARANGE);
    range.MajorFormat = KSDATAFORMAT_TYPE_MUSIC;
    range.SubFormat = KSDATAFORMAT_SUBTYPE_MIDI_BUS;
    range.Specifier = KSDATAFORMAT_SPECIFIER_NONE;
    return range;
}

inline const KSDATARANGE_MUSIC PinDataRangesStream[] = {MusicRange(KSDATAFORMAT_SUBTYPE_MIDI)};
inline const KSDATARANGE_MUSIC PinDataRangesDMus[] = {MusicRange(KSDATAFORMAT_SUBTYPE_DIRECTMUSIC)};
inline const KSDATARANGE PinDataRangesBridge[] = {MidiBusRange()};

// Each pointer addresses the KSDATARANGE header at the start of its music range.
inline const PKSDATARANGE PinDataRangePointersStream[] = {
    const_cast<PKSDATARANGE>(&PinDataRangesStream[0].DataRange)};
inline const PKSDATARANGE PinDataRangePointersDMus[] = {const_cast<PKSDATARANGE>(&PinDataRangesDMus[0].DataRange)};
inline const PKSDATARANGE PinDataRangePointersBridge[] = {const_cast<PKSDATARANGE>(&PinDataRangesBridge[0])};
// The capture pin offers both the plain MIDI range and the DirectMusic range.
inline const PKSDATARANGE PinDataRangePointersCapture[] = {
    const_cast<PKSDATARANGE>(&PinDataRangesStream[0].DataRange),
    const_cast<PKSDATARANGE>(&PinDataRangesDMus[0].DataRange)};

// The global and per-filter limits are the same value, no instance is required, the pin has no
// automation, and every pin is in the audio category.
inline constexpr PCPIN_DESCRIPTOR MidiPin(ULONG instances, ULONG rangeCount, const PKSDATARANGE* ranges,
                                          KSPIN_DATAFLOW flow, KSPIN_COMMUNICATION communication, const GUID* name) {
    PCPIN_DESCRIPTOR pin{};
    pin.MaxGlobalInstanceCount = instances;
    pin.MaxFilterInstanceCount = instances;
    pin.MinFilterInstanceCount = 0;
    pin.AutomationTable = nullptr;
    pin.KsPinDescriptor.DataRangesCount = rangeCount;
    pin.KsPinDescriptor.DataRanges = ranges;
    pin.KsPinDescriptor.DataFlow = flow;
    pin.KsPinDescriptor.Communication = communication;
    pin.KsPinDescriptor.Category = &KSCATEGORY_AUDIO;
    pin.KsPinDescriptor.Name = name;
    return pin;
}

// The order must follow the pin ids above. The bridge pins allow no instances and no
// communication, and stand for the connector side.
inline const PCPIN_DESCRIPTOR MiniportPins[] = {
    // 0: MIDI render
    MidiPin(1, 1, PinDataRangePointersStream, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_SINK, &KSAUDFNAME_MIDI),
    // 1: DirectMusic render
    MidiPin(1, 1, PinDataRangePointersDMus, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_SINK, &KSAUDFNAME_DMUSIC_MPU_OUT),
    // 2: bridge out to the MIDI connector
    MidiPin(0, 1, PinDataRangePointersBridge, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_NONE, nullptr),
    // 3: bridge in from the MIDI connector
    MidiPin(0, 1, PinDataRangePointersBridge, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_NONE, nullptr),
    // 4: capture, as plain MIDI or DirectMusic
    MidiPin(1, 2, PinDataRangePointersCapture, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_SINK, &KSAUDFNAME_DMUSIC_MPU_IN),
};

// The same automation table serves both nodes.
inline const PCNODE_DESCRIPTOR MiniportNodes[] = {
    {0, &AutomationSynth, &KSNODETYPE_SYNTHESIZER, nullptr},  // 0: output synthesizer
    {0, &AutomationSynth, &KSNODETYPE_SYNTHESIZER, nullptr},  // 1: input synthesizer
};

// Rows read from node, from pin, to node, to pin. On each synthesizer node, pin 1 is the input and
// pin 0 the output, and PCFILTER_NODE marks a filter pin.
inline const PCCONNECTION_DESCRIPTOR MiniportConnections[] = {
    {PCFILTER_NODE, kPinMidiRender, PCFILTER_NODE, kPinBridgeOut},
    {PCFILTER_NODE, kPinDMusRender, 0, 1},
    {0, 0, PCFILTER_NODE, kPinBridgeOut},
    {PCFILTER_NODE, kPinBridgeIn, 1, 1},
    {1, 0, PCFILTER_NODE, kPinCapture},
};

// The counts come from std::size, so adding a pin, node or connection updates them. The filter
// itself has no automation table and no categories.
inline const PCFILTER_DESCRIPTOR MiniportFilterDescriptor = {
    0,
    nullptr,
    sizeof(PCPIN_DESCRIPTOR),
    ULONG(std::size(MiniportPins)),
    MiniportPins,
    sizeof(PCNODE_DESCRIPTOR),
    ULONG(std::size(MiniportNodes)),
    MiniportNodes,
    ULONG(std::size(MiniportConnections)),
    MiniportConnections,
    0,
    nullptr,
};

}  // namespace uart_tables
