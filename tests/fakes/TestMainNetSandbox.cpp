/*
 * Enters the network sandbox, creates a core application, then runs every registered test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "fakes/NetSandbox.h"

int main(int argc, char** argv) {
    net_sandbox::Enter(argc, argv);  // before any thread exists
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
