// A simulated PC with Kestrune cards and the adapter driver started on them (with stand-in
// miniports), and helpers that send control-device requests as the user-mode clients do.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "asio_engine.h"
#include "card_hardware.h"
#include "card_table.h"
#include "driver_entry.h"
#include "ice_api.h"
#include "pf/machine.h"
#include "test_miniports.h"
#include "windows.h"

namespace drivertest {

inline pf::MachineOptions CardsOf(std::vector<USHORT> editions) {
    pf::MachineOptions options;
    for (USHORT e : editions) {
        pf::CardOptions card;
        card.edition = e;
        options.cards.push_back(card);
    }
    return options;
}

class DriverTest : public testing::Test {
protected:
    explicit DriverTest(std::vector<USHORT> editions = {SSID_LUMO}) : machine(CardsOf(editions)) {}

    // The driver's objects the test runs with: its own adapter with stand-in miniports by default.
    virtual void ChooseFactories() { UseTestFactories(); }

    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ChooseFactories();
        for (auto& n : g_NotifiedSlots) n = 0;
        ASSERT_EQ(machine.LoadCardDriver(DriverEntry, u"QV1724ht"), STATUS_SUCCESS);
    }

    HANDLE Open(DWORD flags = 0) {
        HANDLE h = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        return h;
    }

    // Sends one request synchronously; returns FALSE on failure with GetLastError set.
    BOOL Send(HANDLE h, ULONG code, const void* in, DWORD inLength, void* out, DWORD outLength, DWORD* bytes = nullptr) {
        DWORD got = 0;
        BOOL ok = DeviceIoControl(h, code, const_cast<void*>(in), inLength, out, outLength, &got, nullptr);
        if (bytes) *bytes = got;
        return ok;
    }

    static ICEAPI_REQUEST Request(ULONG card, UCHAR set, ULONG selector, ULONG value) {
        ICEAPI_REQUEST r;
        std::memset(&r, 0xEE, sizeof r);  // bytes the driver must leave alone stand out
        r.CardNumber = card;
        r.SetFlag = set;
        r.Selector = selector;
        r.Value = value;
        return r;
    }

    // A card request on card `card`: the reply record (or the sent one when the request failed).
    ICEAPI_REQUEST CardRequest(HANDLE h, ULONG code, ULONG card, UCHAR set, ULONG selector, ULONG value,
                               BOOL* ok = nullptr, DWORD* bytes = nullptr) {
        ICEAPI_REQUEST in = Request(card, set, selector, value);
        ICEAPI_REQUEST out = in;
        BOOL result = Send(h, code, &in, sizeof in, &out, sizeof out, bytes);
        if (ok) *ok = result;
        return out;
    }

    // An ASIO request: the reply word (preset 0, as the ASIO driver presets it).
    ULONG AsioRequest(HANDLE h, ULONG code, ULONG value = 0, BOOL* ok = nullptr) {
        ICEAPI_REQUEST in = Request(0, 0, 0, value);
        ULONG reply = 0;
        BOOL result = Send(h, code, &in, sizeof in, &reply, sizeof reply);
        if (ok) *ok = result;
        return reply;
    }

    pf::Machine machine;
};

}  // namespace drivertest
