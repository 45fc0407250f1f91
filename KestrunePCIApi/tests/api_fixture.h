// A machine with the stand-in control device loaded, and helpers to read what reached it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "QVKestruneht.h"
#include "control_test_driver.h"
#include "pf/machine.h"

namespace apitest {

class ApiTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(machine.LoadDriver(TestDriverEntry, u"QVK7Test"), STATUS_SUCCESS); }

    static DriverReplies& Replies() { return TestDriverReplies(); }
    static std::vector<RecordedRequest> Requests() { return TakeTestDriverRequests(); }

    pf::Machine machine{{}};
};

inline ULONG UlongAt(const std::vector<UCHAR>& bytes, size_t offset) {
    ULONG value = 0;
    if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

}  // namespace apitest
