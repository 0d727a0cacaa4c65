// Program entry of Termiva: starts the application and shows the main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Termiva"));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
