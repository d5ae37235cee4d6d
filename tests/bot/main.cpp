#include <QCoreApplication>

#include <gtest/gtest.h>

// The computer player lives on the event loop; the tests run one, without any display.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
