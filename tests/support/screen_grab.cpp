// screen_grab FILE.png: writes what the X server named by DISPLAY shows on
// its whole screen, one screen pixel to one picture pixel. The real-window
// tests read the screen through it, as a person would look at it.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // Whatever scale the program under test runs at, the grab is physical.
    qunsetenv("QT_SCALE_FACTOR");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 1;
    return screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
