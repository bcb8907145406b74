// The yardstick for the start-up benchmark: the least a Qt Widgets program does to put a window
// of the same size with some text on the screen (any window with text pays for the fonts).
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(536, 502);
    QLabel label(QStringLiteral("Progress Bar"), &window);
    label.move(220, 470);
    window.show();
    return QApplication::exec();
}
