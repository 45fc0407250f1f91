// The resource ids of the framework's test program, for its resource script and the tests.
#pragma once

#define IDD_FRAMEWORK_TEST 100
#define IDC_FRAMEWORK_TEST_ANSWER 1001
#define IDC_FRAMEWORK_TEST_NAME 1002
