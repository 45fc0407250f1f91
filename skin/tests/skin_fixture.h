// A machine with a desktop for the skinned-control tests, and the small helpers they share.
#pragma once

#include <gtest/gtest.h>

#include "afxwin.h"
#include "pf/gdi_control.h"
#include "pf/loader_switches.h"
#include "pf/machine.h"

namespace skintest {

// Every message waiting for this thread, dispatched.
inline void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

class SkinTest : public ::testing::Test {
protected:
    void TearDown() override {
        pf::ClearLeftOutModules();
        pf::gdi::FailNextCreations(pf::gdi::ObjectKind::Font, 0);
    }
    pf::Machine machine{pf::MachineOptions{}};
};

}  // namespace skintest
