/*
 * Carries out what the main window asks of its surroundings: dialogs, error boxes, the beep and
 * memory reservations. The speed and file name dialogs block until answered and hand back the
 * answer or a cancel, while the help window stays open beside the main window. The two reserve
 * calls go straight to the replay or the scene, so an exception thrown there reaches the caller,
 * which reports it.
 */
#include "app/WindowServices.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "render/SceneView.h"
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
  // Written only on acceptance: after Cancel the caller's text still holds what it passed in, and
  // the speed command counts on that.
  text = dialog.textValue();
  return true;
}

QString TDesktopServices::AskSaveFileName(QWidget* parent, const QString& caption,
                                          const QString& suggested, const QString& filter) {
  QFileDialog dialog(parent, caption, QDir::homePath(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A name typed without its extension gets the one the filter offers.
  dialog.setDefaultSuffix(QFileInfo(suggested).suffix());
  dialog.selectFile(suggested);
  dialog.selectNameFilter(filter);
  // The file type stays chosen whichever folder the dialog goes into.
  QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, filter] {
    if (dialog.selectedNameFilter().isEmpty()) dialog.selectNameFilter(filter);
  });
  // An empty name stands for a cancelled dialog; the callers then return without writing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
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

void TDesktopServices::ReserveDensity(TSceneView& scene) {
  scene.ReserveDensity();
}

void TDesktopServices::ShowHelp(QWidget* parent, const QString& title, const QString& html) {
  // One help window per main window: asking again brings it to the front.
  auto* help = parent->findChild<QDialog*>(QStringLiteral("CaromelHelp"));
  if (!help) {
    help = new QDialog(parent);
    help->setObjectName(QStringLiteral("CaromelHelp"));
    auto* text = new QTextBrowser(help);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, help);
    // The Close button has the reject role, hence this signal. Closing merely hides the dialog,
    // which stays a child of the parent for the next call to find.
    QObject::connect(buttons, &QDialogButtonBox::rejected, help, &QDialog::close);
    auto* layout = new QVBoxLayout(help);
    layout->addWidget(text);
    layout->addWidget(buttons);
    help->resize(620, 520);
  }
  // Title and text are set on each call, so a window kept from before shows the current ones too.
  help->setWindowTitle(title);
  help->findChild<QTextBrowser*>()->setHtml(html);
  help->show();
  help->raise();
  help->activateWindow();
}
