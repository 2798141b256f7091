// The other side of the start-up measure: a bare Qt program that opens one titled window of
// the program's size and place.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quorvane Utility"));
    window.setGeometry(10, 10, 1366, 860);
    window.show();
    return app.exec();
}
