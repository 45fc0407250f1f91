// The mixer device of one card, built as Windows builds it from the kernel-streaming description of
// the card's topology filter (pins, nodes, connections, volume ranges), with the virtual lines the
// audio graph adds. Values travel to and from the nodes as KS properties.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mmeapi.h"
#include "pf/mixer_lines.h"

namespace pf::winmm {

enum class ControlKind { NodeVolume, NodeMute, NodeMux, VirtualVolume, VirtualMute, FilterVolume, FilterMute };

struct MixerControlInfo {
    DWORD id = 0;
    DWORD type = 0;
    DWORD flags = 0;
    DWORD items = 0;     // MUX inputs
    DWORD channels = 1;  // channels a value has (1 for uniform controls)
    DWORD steps = 0;
    std::u16string name;
    ControlKind kind = ControlKind::NodeVolume;
    ULONG node = 0;
    LONG minimum = 0, maximum = 0;  // KS volume range, 1/65536 dB
    ULONG step = 1;
    VirtualLine virtualLine = VirtualLine::Wave;
    std::size_t filterLine = 0;
    std::vector<ULONG> muxPins;  // MUX item i selects this input pin of the node
    std::vector<DWORD> muxLines;  // ... and shows this source line
};

struct MixerLineInfo {
    DWORD id = 0;
    DWORD destination = 0;
    DWORD source = 0;
    bool isSource = false;
    DWORD componentType = 0;
    DWORD channels = 2;
    DWORD connections = 0;
    DWORD targetType = MIXERLINE_TARGETTYPE_UNDEFINED;
    std::u16string name;
    std::vector<std::size_t> controls;  // indexes into the device's controls
};

struct MixerDevice {
    std::u16string devicePath;    // "\\?\<instance>#{category}" of the topology filter
    std::u16string cardKey;       // the topology interface path (pf/mixer_lines.h)
    std::u16string name;
    WORD mid = 1, pid = 104;
    MMVERSION version = 0x0500;
    std::vector<MixerLineInfo> destinations;
    std::vector<std::vector<MixerLineInfo>> sources;  // per destination
    std::vector<MixerControlInfo> controls;
    std::vector<FilterLine> filterLines;

    const MixerLineInfo* Line(DWORD id) const;
    const MixerLineInfo* LineOfControl(DWORD controlId) const;
};

// The mixer devices of the machine's present cards, in interface order.
std::vector<std::shared_ptr<MixerDevice>> BuildMixerDevices();
// Whether the device's topology filter still opens (the card is there).
bool MixerDevicePresent(const MixerDevice& device);

// One value per channel (or per MUX item) as the mixer API gives it.
MMRESULT ReadControl(const MixerDevice& device, const MixerControlInfo& control, std::vector<LONG>* values);
MMRESULT WriteControl(const MixerDevice& device, const MixerControlInfo& control, const std::vector<LONG>& values);

// The mapping of 0..65535 onto a node's stepped dB range (and back).
LONG VolumeToLevel(DWORD value, LONG minimum, LONG maximum, ULONG step);
DWORD LevelToVolume(LONG level, LONG minimum, LONG maximum, ULONG step);

}  // namespace pf::winmm
