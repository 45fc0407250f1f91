// The topology miniport on a simulated PC: a small adapter driver whose start-device makes a stand-in
// adapter object (IAdapterCore) owning a real hardware object on the slot's card, brings the card
// up as the adapter does, and installs the subdevice "Topology" with the driver's topology miniport
// on PortCls's topology port. Tests reach the filter from user mode through the KS client.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "card/card.h"
#include "card_hardware.h"
#include "ice_api.h"
#include "ks_client.h"
#include "pf/machine.h"
#include "topology_miniport.h"

namespace topotest {

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);
// The hardware object of the card the driver started last (valid while it is started).
CCardHardware* StartedHardware();

// One card of an edition with the driver started and its topology filter open.
class TopologyTest : public testing::Test {
protected:
    explicit TopologyTest(USHORT edition);
    void SetUp() override;

    pf::card::Card& Card() { return machine.CardModel(0); }
    CCardHardware& Hw() { return *StartedHardware(); }

    DWORD SetVolume(ULONG node, LONG channel, LONG value) {
        return filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, node, channel, &value, sizeof value);
    }
    DWORD GetVolume(ULONG node, LONG channel, LONG* value) {
        ULONG returned = 0;
        const DWORD error =
            filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, node, channel, value, sizeof *value, &returned);
        EXPECT_TRUE(error != ERROR_SUCCESS || returned == sizeof *value);
        return error;
    }
    DWORD SetMute(ULONG node, LONG channel, ULONG mute) {
        return filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, node, channel, &mute, sizeof mute);
    }
    DWORD GetMute(ULONG node, LONG channel, ULONG* mute) {
        return filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, node, channel, mute, sizeof *mute);
    }
    DWORD SetMux(ULONG source) {
        return filter.SetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, 25, CKsFilter::kNoChannel, &source,
                                      sizeof source);
    }
    DWORD GetMux(ULONG* source) {
        return filter.GetNodeProperty(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUX_SOURCE, 25, CKsFilter::kNoChannel, source,
                                      sizeof *source);
    }

    USHORT edition_;
    pf::Machine machine;
    CKsFilter filter;
};

// 1/65536 dB.
constexpr LONG Db(double db) { return LONG(db * 65536); }

}  // namespace topotest
