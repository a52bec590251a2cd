// Test entry: an offscreen QApplication exists before any test runs.
#include "support/ChildProcess.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // A child process in a role of a fault test runs no test.
    if (testsupport::runChildRole())
        return 0;
    testsupport::prepareEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::TestApp app(argc, argv);
    return RUN_ALL_TESTS();
}
