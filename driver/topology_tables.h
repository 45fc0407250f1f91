// The topology filter as data: the driver's own name identifiers, the pins, the nodes with their
// automation tables and volume ranges, and the connection table of each edition. Included by
// topology_miniport.cpp only; Init copies the edition's rows into the miniport's descriptor.
#pragma once

#include "ice_api.h"
#include "topology_miniport.h"

namespace topology {

// --- The driver's own names of pins and nodes (their display names are the installation's) ---
DEFINE_GUID_VALUE(NAME_PIN_CENTER, 0x5E7C8DE3, 0x8858, 0x47C2, 0xA0, 0x1B, 0x7F, 0x6B, 0x67, 0x7A, 0xFB, 0x02);
DEFINE_GUID_VALUE(NAME_PIN_LFE, 0x74A01E0D, 0x61F7, 0x4378, 0x8B, 0xB7, 0xC2, 0x6D, 0x6C, 0xF1, 0x43, 0x27);
DEFINE_GUID_VALUE(NAME_PIN_REAR, 0x5CC77870, 0xD821, 0x11D3, 0x94, 0x3D, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2);
DEFINE_GUID_VALUE(NAME_PIN_FRONT, 0xFEFB4813, 0xD820, 0x11D3, 0x94, 0x3D, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2);
DEFINE_GUID_VALUE(NAME_PIN_BACK, 0xC28B0DB5, 0x672A, 0x49A2, 0xA4, 0xF7, 0x57, 0xA9, 0x61, 0x9A, 0xA7, 0xC2);
DEFINE_GUID_VALUE(NAME_FRONT_VOLUME, 0x38BFD810, 0xA288, 0x11D3, 0x94, 0x26, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2);
DEFINE_GUID_VALUE(NAME_FRONT_MUTE, 0x4534F060, 0xA288, 0x11D3, 0x94, 0x26, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2);
DEFINE_GUID_VALUE(NAME_REAR_VOLUME, 0x4D7644B0, 0xA288, 0x11D3, 0x94, 0x26, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2);
DEFINE_GUID_VALUE(NAME_REAR_MUTE, 0x4D7644B1, 0xA288, 0x11D3, 0x94, 0x26, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2);
DEFINE_GUID_VALUE(NAME_CENTER_VOLUME, 0x3A513344, 0xF8E9, 0x449C, 0xA6, 0x48, 0xB5, 0xF2, 0xC9, 0x49, 0x87, 0x0B);
DEFINE_GUID_VALUE(NAME_CENTER_MUTE, 0x5CE856F8, 0xECA1, 0x43AF, 0x81, 0x5F, 0xFA, 0x8F, 0x2F, 0xA9, 0x9E, 0xBD);
DEFINE_GUID_VALUE(NAME_LFE_VOLUME, 0x9BB84574, 0xE6C7, 0x42A0, 0xAB, 0xF6, 0xF4, 0x88, 0x19, 0xEA, 0xA1, 0x90);
DEFINE_GUID_VALUE(NAME_LFE_MUTE, 0xFCDEFACB, 0x5B85, 0x40F7, 0x9B, 0x23, 0x9F, 0xA8, 0x4D, 0x59, 0x53, 0x26);
DEFINE_GUID_VALUE(NAME_BACK_VOLUME, 0xA77B5C5F, 0x680F, 0x426B, 0xA1, 0x24, 0x40, 0x7C, 0x95, 0xE7, 0x83, 0x16);

// --- Pin and node numbers other code refers to ---
inline constexpr ULONG PIN_WAVE_IN = 5;      // wave pin 3 plays into it
inline constexpr ULONG PIN_SPEAKERS = 11;    // the analogue outputs
inline constexpr ULONG PIN_RECORD_OUT = 12;  // the record path to wave pin 1
inline constexpr ULONG NODE_SUM = 8;
inline constexpr ULONG NODE_MUX = 25;

// --- Automation tables ---
inline constexpr PCPROPERTY_ITEM kVolumeItems[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL,
     PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET | PCPROPERTY_ITEM_FLAG_BASICSUPPORT,
     CTopologyMiniport::PropertyHandlerVolume},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, PCPROPERTY_ITEM_FLAG_GET, CTopologyMiniport::PropertyHandlerCpuResources},
};
inline constexpr PCPROPERTY_ITEM kMuteItems[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET,
     CTopologyMiniport::PropertyHandlerMute},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, PCPROPERTY_ITEM_FLAG_GET, CTopologyMiniport::PropertyHandlerCpuResources},
};
inline constexpr PCPROPERTY_ITEM kMuxItems[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET,
     CTopologyMiniport::PropertyHandlerMux},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, PCPROPERTY_ITEM_FLAG_GET, CTopologyMiniport::PropertyHandlerCpuResources},
};
inline constexpr PCPROPERTY_ITEM kSumItems[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, PCPROPERTY_ITEM_FLAG_GET, CTopologyMiniport::PropertyHandlerCpuResources},
};
inline DEFINE_PCAUTOMATION_TABLE_PROP(AutomationVolume, kVolumeItems);
inline DEFINE_PCAUTOMATION_TABLE_PROP(AutomationMute, kMuteItems);
inline DEFINE_PCAUTOMATION_TABLE_PROP(AutomationMux, kMuxItems);
inline DEFINE_PCAUTOMATION_TABLE_PROP(AutomationSum, kSumItems);

// --- Pins: every one a bridge with one analogue range ---
inline const KSDATARANGE kAnalogRange = {{sizeof(KSDATARANGE), 0, 0, 0, KSDATAFORMAT_TYPE_AUDIO,
                                          KSDATAFORMAT_SUBTYPE_ANALOG, KSDATAFORMAT_SPECIFIER_NONE}};
inline const PKSDATARANGE kPinDataRanges[] = {const_cast<PKSDATARANGE>(&kAnalogRange)};

struct PinRow {
    KSPIN_DATAFLOW flow;
    const GUID* category;
    const GUID* name;
};
inline constexpr PinRow kPins[kTopologyMaxPins] = {
    {KSPIN_DATAFLOW_IN, &KSNODETYPE_CD_PLAYER, &KSNODETYPE_CD_PLAYER},                      // 0 CD input
    {KSPIN_DATAFLOW_IN, &KSNODETYPE_LINE_CONNECTOR, &KSAUDFNAME_LINE_IN},                   // 1 line input
    {KSPIN_DATAFLOW_IN, &KSNODETYPE_TELEPHONE, &KSNODETYPE_ANALOG_CONNECTOR},               // 2 aux input
    {KSPIN_DATAFLOW_IN, &KSNODETYPE_MICROPHONE, &KSNODETYPE_MICROPHONE},                    // 3 microphone
    {KSPIN_DATAFLOW_IN, &KSNODETYPE_SPDIF_INTERFACE, &KSNODETYPE_SPDIF_INTERFACE},          // 4 digital input
    {KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO, &KSNODETYPE_LEGACY_AUDIO_CONNECTOR},             // 5 wave playback
    {KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO, &KSAUDFNAME_STEREO_MIX},                         // 6 stereo mix
    {KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO, &NAME_PIN_CENTER},                               // 7 center channel
    {KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO, &NAME_PIN_LFE},                                  // 8 LFE channel
    {KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO, &NAME_PIN_REAR},                                 // 9 rear pair
    {KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO, &NAME_PIN_FRONT},                                // 10 front pair
    {KSPIN_DATAFLOW_OUT, &KSNODETYPE_SPEAKER, &KSAUDFNAME_MASTER_VOLUME},                   // 11 analogue outputs
    {KSPIN_DATAFLOW_OUT, &KSCATEGORY_AUDIO, nullptr},                                       // 12 record path
    {KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO, &NAME_PIN_BACK},                                 // 13 back pair (7.1)
    {KSPIN_DATAFLOW_IN, &KSNODETYPE_PHONOGRAPH, &KSNODETYPE_PHONOGRAPH},                    // 14 phono (Tessaly)
};

// --- Nodes ---
struct NodeRow {
    const GUID* type;
    const GUID* name;
    const PCAUTOMATION_TABLE* table;
};
inline constexpr NodeRow kNodes[kTopologyMaxNodes] = {
    {&KSNODETYPE_VOLUME, &KSAUDFNAME_CD_VOLUME, &AutomationVolume},                 // 0 CD, AC'97 input 0
    {&KSNODETYPE_MUTE, &KSAUDFNAME_CD_MUTE, &AutomationMute},                       // 1
    {&KSNODETYPE_VOLUME, &KSAUDFNAME_LINE_VOLUME, &AutomationVolume},               // 2 line, AC'97 input 2
    {&KSNODETYPE_MUTE, &KSAUDFNAME_LINE_MUTE, &AutomationMute},                     // 3
    {&KSNODETYPE_VOLUME, &KSAUDFNAME_AUX_VOLUME, &AutomationVolume},                // 4 aux, AC'97 input 1 (5)
    {&KSNODETYPE_MUTE, &KSAUDFNAME_AUX_MUTE, &AutomationMute},                      // 5
    {&KSNODETYPE_VOLUME, &KSAUDFNAME_MIC_VOLUME, &AutomationVolume},                // 6 mic, AC'97 input 3, mono
    {&KSNODETYPE_MUTE, &KSAUDFNAME_MIC_MUTE, &AutomationMute},                      // 7
    {&KSNODETYPE_SUM, nullptr, &AutomationSum},                                     // 8 the analogue mix
    {&KSNODETYPE_VOLUME, &NAME_FRONT_VOLUME, &AutomationVolume},                    // 9 DAC front pair
    {&KSNODETYPE_MUTE, &NAME_FRONT_MUTE, &AutomationMute},                          // 10
    {&KSNODETYPE_VOLUME, &NAME_REAR_VOLUME, &AutomationVolume},                     // 11 DAC rear pair
    {&KSNODETYPE_MUTE, &NAME_REAR_MUTE, &AutomationMute},                           // 12
    {&KSNODETYPE_VOLUME, &NAME_CENTER_VOLUME, &AutomationVolume},                   // 13 DAC center, mono
    {&KSNODETYPE_MUTE, &NAME_CENTER_MUTE, &AutomationMute},                         // 14
    {&KSNODETYPE_VOLUME, &NAME_LFE_VOLUME, &AutomationVolume},                      // 15 DAC LFE, mono
    {&KSNODETYPE_MUTE, &NAME_LFE_MUTE, &AutomationMute},                            // 16
    {&KSNODETYPE_VOLUME, &KSAUDFNAME_MASTER_VOLUME, &AutomationVolume},             // 17 DAC master, mono
    {&KSNODETYPE_MUTE, &KSAUDFNAME_MASTER_MUTE, &AutomationMute},                   // 18
    {&KSNODETYPE_VOLUME, &KSAUDFNAME_CD_VOLUME, &AutomationVolume},                 // 19 ADC gain slot 0
    {&KSNODETYPE_VOLUME, &KSAUDFNAME_LINE_VOLUME, &AutomationVolume},               // 20 ADC gain slot 2
    {&KSNODETYPE_VOLUME, &KSAUDFNAME_AUX_VOLUME, &AutomationVolume},                // 21 ADC gain slot 1
    {&KSNODETYPE_VOLUME, &KSAUDFNAME_MIC_VOLUME, &AutomationVolume},                // 22 ADC gain slot 3, mono
    {&KSNODETYPE_SPDIF_INTERFACE, &KSNODETYPE_SPDIF_INTERFACE, &AutomationMute},    // 23 digital input
    {&KSNODETYPE_VOLUME, &KSAUDFNAME_STEREO_MIX_VOLUME, &AutomationVolume},         // 24 ADC gain slot 7
    {&KSNODETYPE_MUX, nullptr, &AutomationMux},                                     // 25 record source
    {&KSNODETYPE_VOLUME, &NAME_BACK_VOLUME, &AutomationVolume},                     // 26 DAC back pair (7.1)
    {&KSNODETYPE_MUTE, nullptr, &AutomationMute},                                   // 27
    {&KSNODETYPE_VOLUME, &KSNODETYPE_PHONOGRAPH, &AutomationVolume},                // 28 phono, AC'97 input 4
    {&KSNODETYPE_MUTE, &KSNODETYPE_PHONOGRAPH, &AutomationMute},                    // 29
    {&KSNODETYPE_VOLUME, &KSNODETYPE_PHONOGRAPH, &AutomationVolume},                // 30 ADC gain slot 4
};

// Volume ranges in 1/65536 dB.
struct VolumeRange {
    LONG minimum;
    LONG maximum;
    ULONG step;
};
inline constexpr VolumeRange kAc97Range = {LONG(0xFFD18000), 0, 0x18000};  // -46.5 dB in 1.5 dB steps
inline constexpr VolumeRange kDacRange = {LONG(0xFF800000), 0, 0x10000};   // -128 dB in 1 dB steps
inline constexpr VolumeRange kAdcRange = {LONG(0xFFE00020), 0, 0x10000};   // -32 dB (+32/65536) in 1 dB steps

// --- Connections: {from node, from pin, to node, to pin}; F is the filter itself ---
inline constexpr ULONG F = PCFILTER_NODE;

#define TOPOLOGY_COMMON_HEAD                                                                            \
    {F, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 8, 1},             /* CD into the mix */                        \
        {F, 3, 6, 1}, {6, 0, 7, 1}, {7, 0, 8, 2},         /* microphone */                             \
        {F, 1, 2, 1}, {2, 0, 3, 1}, {3, 0, 8, 3},         /* line */                                   \
        {F, 2, 4, 1}, {4, 0, 5, 1}, {5, 0, 8, 4},         /* aux */                                    \
        {F, 5, 8, 5}                                      /* wave playback */

#define TOPOLOGY_OUTPUT_AND_RECORD                                                                      \
    {8, 0, 17, 1}, {17, 0, 18, 1}, {18, 0, F, 11},        /* master volume and mute to the speakers */ \
        {F, 0, 19, 1}, {19, 0, 25, 1},                    /* CD record gain into the multiplexer */    \
        {F, 1, 20, 1}, {20, 0, 25, 2},                    /* line */                                   \
        {F, 2, 21, 1}, {21, 0, 25, 3}                     /* aux */

#define TOPOLOGY_RECORD_TAIL                                                                            \
    {F, 3, 22, 1}, {22, 0, 25, 5},                        /* microphone */                             \
        {F, 4, 23, 1}, {23, 0, 25, 6},                    /* digital input */                          \
        {F, 6, 24, 1}, {24, 0, 25, 7},                    /* stereo mix */                             \
        {25, 0, F, 12}                                    /* the record path */

inline constexpr PCCONNECTION_DESCRIPTOR kConnectionsDravo[] = {
    TOPOLOGY_COMMON_HEAD,
    {F, 7, 13, 1}, {13, 0, 14, 1}, {14, 0, 8, 6},   // center
    {F, 8, 15, 1}, {15, 0, 16, 1}, {16, 0, 8, 7},   // LFE
    {F, 9, 11, 1}, {11, 0, 12, 1}, {12, 0, 8, 8},   // rear
    {F, 10, 9, 1}, {9, 0, 10, 1}, {10, 0, 8, 9},    // front
    TOPOLOGY_OUTPUT_AND_RECORD,
    TOPOLOGY_RECORD_TAIL,
};

// The back pair joins the mix first. Each channel group takes the next free input of the sum (6 to
// 10): inputs 1 to 5 already carry CD, microphone, line, aux and wave.
inline constexpr PCCONNECTION_DESCRIPTOR kConnectionsLumo[] = {
    TOPOLOGY_COMMON_HEAD,
    {F, 13, 26, 1}, {26, 0, 27, 1}, {27, 0, 8, 6},  // back
    {F, 7, 13, 1}, {13, 0, 14, 1}, {14, 0, 8, 7},   // center
    {F, 8, 15, 1}, {15, 0, 16, 1}, {16, 0, 8, 8},   // LFE
    {F, 9, 11, 1}, {11, 0, 12, 1}, {12, 0, 8, 9},   // rear
    {F, 10, 9, 1}, {9, 0, 10, 1}, {10, 0, 8, 10},   // front
    TOPOLOGY_OUTPUT_AND_RECORD,
    TOPOLOGY_RECORD_TAIL,
};

inline constexpr PCCONNECTION_DESCRIPTOR kConnectionsTessaly[] = {
    TOPOLOGY_COMMON_HEAD,
    {F, 14, 28, 1}, {28, 0, 29, 1}, {29, 0, 8, 6},  // phono
    {F, 13, 26, 1}, {26, 0, 27, 1}, {27, 0, 8, 7},  // back
    {F, 7, 13, 1}, {13, 0, 14, 1}, {14, 0, 8, 8},   // center
    {F, 8, 15, 1}, {15, 0, 16, 1}, {16, 0, 8, 9},   // LFE
    {F, 9, 11, 1}, {11, 0, 12, 1}, {12, 0, 8, 10},  // rear
    {F, 10, 9, 1}, {9, 0, 10, 1}, {10, 0, 8, 11},   // front
    TOPOLOGY_OUTPUT_AND_RECORD,
    {F, 14, 30, 1}, {30, 0, 25, 8},                 // phono record gain
    TOPOLOGY_RECORD_TAIL,
};

#undef TOPOLOGY_COMMON_HEAD
#undef TOPOLOGY_OUTPUT_AND_RECORD
#undef TOPOLOGY_RECORD_TAIL

// --- The editions ---
struct Edition {
    ULONG pinCount;
    ULONG nodeCount;
    ULONG connectionCount;
    const PCCONNECTION_DESCRIPTOR* connections;
};
inline constexpr Edition kDravo = {13, 26, ULONG(RTL_NUMBER_OF(kConnectionsDravo)), kConnectionsDravo};
inline constexpr Edition kLumo = {14, 28, ULONG(RTL_NUMBER_OF(kConnectionsLumo)), kConnectionsLumo};
inline constexpr Edition kTessaly = {15, 31, ULONG(RTL_NUMBER_OF(kConnectionsTessaly)), kConnectionsTessaly};
static_assert(RTL_NUMBER_OF(kConnectionsDravo) == 41 && RTL_NUMBER_OF(kConnectionsLumo) == 44 &&
              RTL_NUMBER_OF(kConnectionsTessaly) == 49);

// The 5.1 edition and the Tessaly board by id; any other id is the 7.1 edition.
inline const Edition& EditionOf(USHORT ssid) {
    return ssid == SSID_DRAVO ? kDravo : ssid == SSID_TESSALY ? kTessaly : kLumo;
}

}  // namespace topology
