#pragma once

#include <QString>
#include <QtTest>

// Points every XDG folder (data, config, cache, runtime) at a fresh temporary
// folder before the application object exists and gives the secure store an
// in-memory backend, so no test touches a real home or keychain.
// The folder is removed at exit.
class TestEnvironment {
public:
    static void setUp();
    static QString root();
    static QString dataHome();
    static QString appDataDir(); // AppDataLocation of the app under test
};

// QTEST_MAIN with the environment set up first. GUI variant for QML tests.
#define VELLORIA_TEST_MAIN_WITH(AppType, TestObject)                                               \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestEnvironment::setUp();                                                                  \
        AppType app(argc, argv);                                                                   \
        app.setApplicationName(QStringLiteral("velloria"));                                        \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
#define VELLORIA_TEST_MAIN(TestObject) VELLORIA_TEST_MAIN_WITH(QCoreApplication, TestObject)
#define VELLORIA_TEST_GUI_MAIN(TestObject) VELLORIA_TEST_MAIN_WITH(QGuiApplication, TestObject)
