// The mixer control panel's command-line parser and its test of the product's card paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line_ex.h"
#include "qvk7_mixer_app.h"

namespace {

// Each case feeds its params to ParseParam in order and then checks that GetOption and HasOption
// agree on presence. The cases expect the following: option names are case-sensitive. A flag takes
// the next non-flag param as its value, or "TRUE" when none follows. A flag takes at most one
// value, so "w" after "b v" is not an option. A repeated "a" ends as "TRUE", so a later occurrence
// replaces the value it took from "x".
TEST(CommandLine, OptionsAndTheirValues) {
    struct Param {
        const char16_t* text;
        BOOL flag;
    };
    struct Case {
        std::vector<Param> params;
        std::vector<std::pair<const char16_t*, const char16_t*>> options;  // value null: absent
    } cases[] = {
        {{{u"minimize", TRUE}}, {{u"minimize", u"TRUE"}, {u"Minimize", nullptr}}},
        {{{u"Minimize", TRUE}}, {{u"minimize", nullptr}, {u"Minimize", u"TRUE"}}},
        {{{u"lang", TRUE}, {u"1031", FALSE}}, {{u"lang", u"1031"}, {u"1031", nullptr}}},
        {{{u"file.kms", FALSE}}, {{u"file.kms", nullptr}}},
        {{{u"a", TRUE}, {u"b", TRUE}, {u"v", FALSE}, {u"w", FALSE}}, {{u"a", u"TRUE"}, {u"b", u"v"}, {u"w", nullptr}}},
        {{{u"a", TRUE}, {u"x", FALSE}, {u"a", TRUE}}, {{u"a", u"TRUE"}}},
    };
    for (const Case& c : cases) {
        CCommandLineInfoEx info;
        // The third argument is true only for the final param, which marks the end of the command
        // line.
        for (size_t i = 0; i < c.params.size(); ++i) info.ParseParam(c.params[i].text, c.params[i].flag, i + 1 == c.params.size());
        for (const auto& [name, value] : c.options) {
            CString got;
            EXPECT_EQ(bool(info.GetOption(name, got)), value != nullptr);
            EXPECT_EQ(bool(info.HasOption(name)), value != nullptr);
            if (value) {
                EXPECT_EQ(std::u16string(LPCWSTR(got)), value);
            }
        }
    }
}

// The first two paths differ only in letter case and subsystem id, and both count as the card, so
// the match ignores case. A subsystem id outside the table gives FALSE, as do a short fragment, an
// empty string and null.
TEST(CardPath, TheProductsCardsByTheirPciId) {
    struct Case {
        const char16_t* path;
        BOOL card;
    } cases[] = {
        {u"\\\\?\\pci#ven_1412&dev_1724&subsys_5a231d6e&rev_01#4&1#{6994ad04}\\wave", TRUE},
        {u"\\\\?\\PCI#VEN_1412&DEV_1724&SUBSYS_5A211D6E&REV_01#4&1#{6994AD04}\\WAVE", TRUE},
        {u"\\\\?\\pci#ven_1412&dev_1724&subsys_5a2f1d6e&rev_01#4&1", FALSE},
        {u"5A231D6", FALSE},
        {u"", FALSE},
        {nullptr, FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(CQVK7MixerApp::IsCardDevicePath(c.path), c.card);
}

}  // namespace
