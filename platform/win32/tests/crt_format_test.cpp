// The wide CRT printf functions' buffer rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "crt_wide.h"

TEST(CrtFormatTest, WideFunctionsKeepTheirBufferRules) {
    WCHAR buffer[8];
    // _snwprintf: no terminator when the text fills the count exactly, -1 when it is cut.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(_snwprintf(buffer, 4, u"%s%S", u"ab", "cd"), 4);
    EXPECT_EQ(std::u16string(buffer, 5), u"abcd#");
    EXPECT_EQ(_snwprintf(buffer, 4, u"%d", 123456), -1);
    EXPECT_EQ(std::u16string(buffer, 4), u"1234");
    EXPECT_EQ(_snwprintf(buffer, 8, u"%02d", 7), 2);
    EXPECT_EQ(std::u16string(buffer), u"07");
    // swprintf always terminates and gives -1 with an empty buffer when the text does not fit.
    EXPECT_EQ(swprintf(buffer, 4, u"%X", 0xABCu), 3);
    EXPECT_EQ(std::u16string(buffer), u"ABC");
    EXPECT_EQ(swprintf(buffer, 4, u"%X", 0xABCDu), -1);
    EXPECT_EQ(buffer[0], 0);
}
