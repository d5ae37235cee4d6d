#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Windows are made and clicked without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Krachberg"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
