// The main of every test program: the linked modules register their types, then the tests run.
#include <gtest/gtest.h>

namespace quill {
void RegisterLinkedModules();  // generated per test program
}

int main(int argc, char** argv) {
    quill::RegisterLinkedModules();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
