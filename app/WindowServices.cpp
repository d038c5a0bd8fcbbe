#include "app/WindowServices.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "sim/Replay.h"

namespace {

constexpr int KMaxSpeedText = 255;

}  // namespace

bool TDesktopServices::QuerySpeed(QWidget* parent, QString& text) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Ball Speed"));
  dialog.setLabelText(
      QStringLiteral("Please enter ball speed as an integer between 0 and 1000000:"));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(text);
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setMaxLength(KMaxSpeedText);
    edit->selectAll();
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  text = dialog.textValue();
  return true;
}

QString TDesktopServices::AskSaveFileName(QWidget* parent, const QString& caption,
                                          const QString& suggested, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, QDir::home().filePath(suggested), filter);
}

void TDesktopServices::ReportError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QStringLiteral("Caromel"), text);
}

void TDesktopServices::Beep() {
  QApplication::beep();
}

void TDesktopServices::ReservePath(TReplay& replay) {
  replay.ReservePath();
}
