// The yardstick for the start-up benchmark: the least a Qt Widgets program does to put a window
// of the same size on the screen.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(536, 502);
    window.show();
    return QApplication::exec();
}
