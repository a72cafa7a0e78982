// main of the tests against the box stack: PROGRAM STACK_SCRIPT [gtest options]

#include <gtest/gtest.h>

#include <cstdio>

#include "box_stack.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s STACK_SCRIPT\n", argv[0]);
        return 2;
    }
    zorvane::testing::BoxStack::Attach(argv[1]);
    return RUN_ALL_TESTS();
}
