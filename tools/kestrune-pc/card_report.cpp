/*
 * Asks the control device about the cards as a user-mode program would. It opens the device,
 * fetches the card list, then makes one DeviceIoControl round trip per listed card for its
 * subsystem ID and one per entry of a fixed settings table, and finally asks for the ASIO buffer
 * size. A request that fails drops only its own line. The ASIO driver registration is reported
 * separately.
 */
#include "card_report.h"

#include <cstdio>
#include <cstring>

#include "ice_api.h"
#include "pf/asio_install.h"
#include "windows.h"

namespace {

// Takes the subsystem ID already cut to its low 16 bits; any other value prints as an unknown
// edition.
const char* EditionName(ULONG ssid) {
    switch (ssid) {
    case SSID_DRAVO: return "Kestrune 5.1 Dravo";
    case SSID_LUMO: return "Kestrune 7.1 Lumo";
    case SSID_TESSALY: return "Kestrune Tessaly";
    default: return "unknown edition";
    }
}

// One request carries the card number and selector in and the answer back in the same
// ICEAPI_REQUEST buffer; on failure *value is left as it was and false is returned.
bool Get(HANDLE device, ULONG code, ULONG card, ULONG selector, ULONG* value) {
    ICEAPI_REQUEST request{};
    request.CardNumber = card;
    request.Selector = selector;
    DWORD bytes = 0;
    if (!DeviceIoControl(device, code, &request, sizeof request, &request, sizeof request, &bytes, nullptr)) return false;
    *value = request.Value;
    return true;
}

// One line of the settings report: its label, the request code and selector sent, and the mask
// applied to the answer before it is printed.
struct Shown {
    const char* label;
    ULONG code;
    ULONG selector;
    ULONG mask;
};

// Volume answers keep their low 16 bits and the mute answer its low 8; every other setting prints
// its whole value.
const Shown kSettings[] = {
    {"sample rate (Hz)", ICEAPI_SAMPLERATE, 0, 0xFFFFFFFF},
    {"clock source (0 internal, 1 external)", ICEAPI_CLOCKSOURCE, 0, 0xFFFFFFFF},
    {"S/PDIF output source (0 digital in, 1 analog, 2 wave)", ICEAPI_SPDIFSOURCE, 0, 0xFFFFFFFF},
    {"S/PDIF configuration", ICEAPI_SPDIFCONFIG, 0, 0xFFFFFFFF},
    {"front jack (0 line out, 1 headphone)", ICEAPI_FRONTJACK, 0, 0xFFFFFFFF},
    {"rate locked", ICEAPI_SRLOCKED, 0, 0xFFFFFFFF},
    {"line-in source", ICEAPI_LINEINSOURCE, 0, 0xFFFFFFFF},
    {"master volume left (0-127)", ICEAPI_OUTVOLUME, 0x40001, 0xFFFF},
    {"master volume right (0-127)", ICEAPI_OUTVOLUME, 0x40002, 0xFFFF},
    {"master mute", ICEAPI_OUTMUTE, 0x40001, 0xFF},
};

}  // namespace

void ReportCardsThroughControlDevice() {
    HANDLE device = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        std::printf("Control device %s does not open (error %u)\n", ICEAPI_USER_NAME, GetLastError());
        return;
    }
    ICEAPI_CARDLIST list{};
    DWORD bytes = 0;
    if (!DeviceIoControl(device, ICEAPI_GETCARDS, nullptr, 0, &list, sizeof list, &bytes, nullptr)) {
        std::printf("Control device: the card list request failed (error %u)\n", GetLastError());
        CloseHandle(device);
        return;
    }
    std::printf("Control device %s lists %u card(s)\n", ICEAPI_USER_NAME, list.Count);
    // Stops at ICEAPI_MAX_CARDS even if the device reports a larger count.
    for (ULONG i = 0; i < list.Count && i < ICEAPI_MAX_CARDS; ++i) {
        const ULONG card = list.CardNumber[i];
        ULONG ssid = 0;
        // If the info request fails, the card is still listed by number, and its settings are
        // still asked for.
        if (Get(device, ICEAPI_GETCARDINFO, card, 0, &ssid))
            std::printf("  card %u: %s (subsystem %04X)\n", card, EditionName(ssid & 0xFFFF), ssid & 0xFFFF);
        else
            std::printf("  card %u\n", card);
        for (const Shown& s : kSettings) {
            ULONG value = 0;
            if (Get(device, s.code, card, s.selector, &value)) std::printf("    %-54s %u\n", s.label, value & s.mask);
        }
    }
    ULONG latency = 0;
    // This request names no card, so the answer is printed as the first card's buffer size.
    if (DeviceIoControl(device, ICEAPI_ASIO_GETLATENCY, nullptr, 0, &latency, sizeof latency, &bytes, nullptr))
        std::printf("  ASIO buffer size (first card): %u frames\n", latency);
    CloseHandle(device);
}

// Registers the same class ID, server DLL and names the tests install, then prints either the
// registration or its error code.
void InstallAndReportAsioDriver() {
    const pf::AsioDriverInstall asio{u"{42996DF8-0680-4837-AAC3-4724BEA2F159}", u"QVAsioht.dll", u"QVK7 Asio",
                                     u"QVK7 Asio"};
    LONG result = pf::InstallAsioDriver(asio);
    if (result == ERROR_SUCCESS)
        std::printf("ASIO driver \"QVK7 Asio\" registered: class {42996DF8-0680-4837-AAC3-4724BEA2F159}, server QVAsioht.dll\n");
    else
        std::printf("ASIO driver registration failed (error %d)\n", result);
}
