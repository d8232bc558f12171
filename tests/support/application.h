// The one QApplication of a test program, on Qt's offscreen platform unless
// the environment names another (the X server tests set their own).
#pragma once

#include <QApplication>
#include <QtGlobal>

// fontconfig keeps a small cache it never frees; that is not the tool's leak.
// LeakSanitizer reads this hook when the tests run sanitized. Defined here,
// not inline, so it is always emitted: each test program is one source file.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace support {

// Made on first use and never destroyed: Qt's own globals (the test
// library's input devices among them) are gone by the time statics are, and
// tearing the application down then crashes.
inline QApplication& application() {
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tessivanev_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

}  // namespace support
