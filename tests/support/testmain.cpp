// main() of every test program: a Qt application object, then GoogleTest.
#include <gtest/gtest.h>

#if defined(SDS_TEST_WIDGETS)
#include <QApplication>
using App = QApplication;
#elif defined(SDS_TEST_GUI)
#include <QGuiApplication>
using App = QGuiApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    App app(argc, argv);
    return RUN_ALL_TESTS();
}
