#include <QCoreApplication>
#include <gtest/gtest.h>

// Core tests run inside a QCoreApplication, as both front ends do: it sets the C library's
// locale from the environment, which is exactly the trap the core must not fall into.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
