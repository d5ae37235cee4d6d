#include <QCoreApplication>

#include <gtest/gtest.h>

// The main of every test program that runs an event loop without windows: sockets, timers,
// the program in a process of its own.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
