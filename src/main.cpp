#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tornquil"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tornquil"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tornquil"));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
