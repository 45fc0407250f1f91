// The resource tests' module (resource_module/test_resources.rc), loaded by name on a machine, and
// the thread's language put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "libloaderapi.h"
#include "pf/machine.h"
#include "resource_module/resource_ids.h"
#include "windows.h"

constexpr WORD kEnglish = 0x0409, kGerman = 0x0407, kGermanSwiss = 0x0807, kCzech = 0x0405;

class ResourceModuleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(module, nullptr); }
    void TearDown() override {
        FreeLibrary(module);
        SetThreadLocale(kEnglish);
        pf::SetResourcesFollowUiLanguage(false);
        pf::SetUserDefaultUILanguage(kEnglish);
    }

    pf::Machine machine{{}};
    HMODULE module = LoadLibraryA("pf_resources_test_module");
};

// A copy of exactly `size` bytes on the heap, so that AddressSanitizer sees any read past them.
inline std::vector<BYTE> Exact(const void* data, std::size_t size) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(bytes, bytes + size);
}
