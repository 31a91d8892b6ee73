// Placeholder until the main window lands.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label("Ostrane");
  label.resize(300, 100);
  label.show();
  return app.exec();
}
