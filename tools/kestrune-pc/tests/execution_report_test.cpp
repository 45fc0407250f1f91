// The report's per-driver figures after the card driver has served the control requests with the
// longest bus traffic (line-input and digital-input sources, the master level): the card driver's
// line stays under the aim, and a driver that kept the processor longer is marked.
#include <gtest/gtest.h>

#include <sstream>

#include "execution_report.h"
#include "ice_api.h"
#include "pf/execution_times.h"
#include "pf/machine.h"
#include "wdm.h"
#include "windows.h"

namespace {

// The three figures of `driver`'s line, and whether it is marked; false when it has none.
bool DriverLine(const std::string& report, const std::string& driver, double figures[3], bool* over) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, label, unit;
        if (!(words >> name) || name != driver) continue;
        for (int i = 0; i < 3; ++i) words >> label >> figures[i] >> unit;
        *over = line.find("over the aim") != std::string::npos;
        return true;
    }
    return false;
}

TEST(ExecutionReportTest, TheCardDriverStaysUnderTheAimAndALongerStretchIsMarked) {
    pf::MachineOptions options;
    options.cards.resize(1);
    pf::Machine machine(options);
    ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    pf::ResetExecutionTimes();
    HANDLE h = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const struct {
        ULONG code, selector, value;
    } sets[] = {{ICEAPI_LINEINSOURCE, 0, 1}, {ICEAPI_LINEINSOURCE, 0, 3}, {ICEAPI_DIGINSOURCE, 0, 2},
                {ICEAPI_OUTVOLUME, 0x40003, 90}, {ICEAPI_OUTMUTE, 0x40003, 1}};
    for (const auto& s : sets) {
        ICEAPI_REQUEST r{};
        r.CardNumber = 1;
        r.SetFlag = 1;
        r.Selector = s.selector;
        r.Value = s.value;
        EXPECT_TRUE(DeviceIoControl(h, s.code, &r, sizeof r, &r, sizeof r, nullptr, nullptr)) << std::hex << s.code;
    }
    CloseHandle(h);
    Sleep(300);  // a poll-thread turn, with the settings' save

    // This test's own code at DISPATCH_LEVEL for 600 us.
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    KeStallExecutionProcessor(600);
    KeLowerIrql(old);

    const std::string report = ExecutionTimesReport();
    SCOPED_TRACE(report);
    double card[3] = {}, self[3] = {};
    bool cardOver = true, selfOver = false;
    ASSERT_TRUE(DriverLine(report, "QV1724ht", card, &cardOver));
    EXPECT_FALSE(cardOver);
    for (double figure : card) EXPECT_LT(figure, kExecutionAimUs);
    const std::string me = pf::DriverOfCode(reinterpret_cast<const void*>(&DriverLine));
    ASSERT_TRUE(DriverLine(report, me, self, &selfOver));
    EXPECT_DOUBLE_EQ(self[0], 600.0);
    EXPECT_TRUE(selfOver);
    machine.Stop();
}

}  // namespace
