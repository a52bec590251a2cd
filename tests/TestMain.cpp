// Test entry: an offscreen QApplication exists before any test runs.
#include "support/TestApp.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testsupport::prepareEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::TestApp app(argc, argv);
    return RUN_ALL_TESTS();
}
