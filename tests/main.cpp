// Test runner: builds the process-wide tables once, as start-up does.
#include <gtest/gtest.h>

#include "tests/support.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    initEngineTables();
    return RUN_ALL_TESTS();
}
