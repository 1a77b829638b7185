/*
 * Entry point for GUI tests inside the network sandbox, defaulting to the offscreen platform so no
 * display is needed.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "fakes/NetSandbox.h"

int main(int argc, char** argv) {
    net_sandbox::Enter(argc, argv);  // before any thread exists
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
