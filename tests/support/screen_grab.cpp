// screen_grab FILE.png [WINDOW]: writes what the X server named by DISPLAY
// shows on its whole screen, or in the window with that decimal X id, one
// screen pixel to one picture pixel. The real-window tests read the screen
// through it, as a person would look at it.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const WId window = argc == 3 ? static_cast<WId>(std::strtoull(argv[2], nullptr, 10)) : 0;
    // Whatever scale the program under test runs at, the grab is physical.
    qunsetenv("QT_SCALE_FACTOR");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 1;
    return screen->grabWindow(window).save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
