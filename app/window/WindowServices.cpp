#include "app/window/WindowServices.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "app/startup/CaromelApplication.h"
#include "app/window/CoverageTableDialog.h"
#include "app/window/FolderMemory.h"
#include "app/window/NewRunDialog.h"
#include "app/window/ProgressText.h"
#include "app/window/RunLengthDialog.h"
#include "app/window/VideoLengthDialog.h"
#include "render/SceneView.h"
#include "sim/Replay.h"

namespace {

constexpr int KMaxSpeedText = 255;

// A progress dialog that leaves its window usable. Under its text a line says the steps done of
// the total, the share and the time left. It is renewed at most a few times a second, however
// often the steps come: each renewal repaints the dialog on the interface thread, which then
// competes with the task for the processor.
class TDialogProgressView : public TProgressView {
 public:
  TDialogProgressView(QWidget* parent, const QString& title, const QString& text, qint64 total,
                      std::function<void()> cancelled)
      : FDialog(new QProgressDialog(text, QObject::tr("Cancel"), 0,
                                    static_cast<int>(std::clamp<qint64>(total, 1, INT_MAX)),
                                    parent)),
        FText(text),
        FTotal(total) {
    FDialog->setWindowTitle(title);
    // A screen reader names the dialog by its task.
    FDialog->setAccessibleName(title);
    // Wide enough for its title and a long file name.
    FDialog->setMinimumWidth(360);
    FDialog->setWindowModality(Qt::NonModal);
    // It goes when its owner says so, not when the last step is reached.
    FDialog->setAutoClose(false);
    FDialog->setAutoReset(false);
    FDialog->setMinimumDuration(0);
    // Cancel, Escape and the close button all say canceled.
    QObject::connect(FDialog, &QProgressDialog::canceled, FDialog, std::move(cancelled));
    // Steps that come during the pause are shown at its end.
    FPause = new QTimer(FDialog);
    FPause->setSingleShot(true);
    FPause->setInterval(250);
    QObject::connect(FPause, &QTimer::timeout, FDialog, [this] {
      if (FShownDone != FDone) Renew();
    });
    // The time left moves on while a slow step is under way.
    auto* clock = new QTimer(FDialog);
    clock->setInterval(1000);
    QObject::connect(clock, &QTimer::timeout, FDialog, [this] { ShowLine(); });
    clock->start();
    FStarted.start();
    FDialog->setValue(0);
    ShowLine();
    FDialog->show();
  }
  ~TDialogProgressView() override {
    if (!FDialog) return;
    FDialog->disconnect();
    for (QTimer* timer : FDialog->findChildren<QTimer*>()) {
      timer->stop();
      timer->disconnect();
    }
    FDialog->hide();
    // The view may be dropped from within the dialog's own signal.
    FDialog->deleteLater();
  }
  void SetDone(qint64 done) override {
    FDone = done;
    if (FDialog && !FPause->isActive()) Renew();
  }

 private:
  void Renew() {
    FShownDone = FDone;
    FDialog->setValue(static_cast<int>(std::min<qint64>(FDone, FDialog->maximum())));
    ShowLine();
    FPause->start();
  }
  void ShowLine() {
    if (!FDialog) return;
    FDialog->setLabelText(
        FText + u'\n' +
        ProgressLine(FShownDone, FTotal, static_cast<double>(FStarted.elapsed()) / 1000.0));
  }

  QPointer<QProgressDialog> FDialog;
  QTimer* FPause = nullptr;  // a child of the dialog
  QString FText;
  qint64 FTotal;
  qint64 FDone = 0;
  qint64 FShownDone = 0;
  QElapsedTimer FStarted;
};

class TStdWorkerThread : public TWorkerThread {
 public:
  explicit TStdWorkerThread(std::function<void()> work) : FThread(Start(std::move(work))) {}
  ~TStdWorkerThread() override { FThread.join(); }

 private:
  static std::thread Start(std::function<void()> work) {
    try {
      return std::thread([work = std::move(work)] { RunGuarded(work); });
    } catch (const std::system_error&) {
      throw std::runtime_error("no thread could be started for it");
    }
  }
  // Nothing may leave a thread: that would end the program.
  static void RunGuarded(const std::function<void()>& work) noexcept {
    try {
      work();
    } catch (const std::bad_alloc&) {
      std::fputs("caromel: a task on a thread of its own failed: not enough memory\n", stderr);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "caromel: a task on a thread of its own failed: %s\n", e.what());
    } catch (...) {
      std::fputs("caromel: a task on a thread of its own failed\n", stderr);
    }
  }

  std::thread FThread;
};

}  // namespace

QIcon TNameOnlyIconProvider::icon(const QFileInfo& info) const {
  return icon(info.isDir() ? Folder : File);
}

QString TNameOnlyIconProvider::type(const QFileInfo& info) const {
  if (info.isDir()) return QFileIconProvider::type(info);
  return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
}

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

QString TDesktopServices::AskOpenFileName(QWidget* parent, const QString& caption,
                                          const QString& filter) {
  TNameOnlyIconProvider names;
  QFileDialog dialog(parent, caption, QString(), filter);
  dialog.setIconProvider(&names);
  dialog.setDirectory(FolderMemory::FolderFor(filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  FolderMemory::Remember(filter, dialog.selectedFiles().constFirst());
  return dialog.selectedFiles().constFirst();
}

QString TDesktopServices::AskSaveFileName(QWidget* parent, const QString& caption,
                                          const QString& suggested, const QString& filter) {
  TNameOnlyIconProvider names;
  QFileDialog dialog(parent, caption, QString(), filter);
  // Before the dialog looks at any folder.
  dialog.setIconProvider(&names);
  dialog.setDirectory(FolderMemory::FolderFor(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A name typed without its extension gets the one the chosen filter offers; at first the
  // suggested name's.
  dialog.setDefaultSuffix(QFileInfo(suggested).suffix());
  dialog.selectFile(suggested);
  const QStringList filters = filter.split(QStringLiteral(";;"));
  dialog.selectNameFilter(filters.constFirst());
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& chosen) {
                     static const QRegularExpression KSuffix(QStringLiteral(R"(\*\.(\w+))"));
                     const QRegularExpressionMatch suffix = KSuffix.match(chosen);
                     if (suffix.hasMatch()) dialog.setDefaultSuffix(suffix.captured(1));
                   });
  // The file type stays chosen whichever folder the dialog goes into.
  QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, filters] {
    if (dialog.selectedNameFilter().isEmpty()) dialog.selectNameFilter(filters.constFirst());
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  FolderMemory::Remember(filter, dialog.selectedFiles().constFirst());
  return dialog.selectedFiles().constFirst();
}

void TDesktopServices::ReportError(QWidget* parent, const QString& text) {
  TCaromelApplication::ShowError(parent, QStringLiteral("Caromel"), text);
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
    QObject::connect(buttons, &QDialogButtonBox::rejected, help, &QDialog::close);
    auto* layout = new QVBoxLayout(help);
    layout->addWidget(text);
    layout->addWidget(buttons);
    help->resize(620, 520);
  }
  help->setWindowTitle(title);
  help->findChild<QTextBrowser*>()->setHtml(html);
  help->show();
  help->raise();
  help->activateWindow();
}

std::unique_ptr<TProgressView> TDesktopServices::ShowProgress(QWidget* parent, const QString& title,
                                                              const QString& text, qint64 total,
                                                              std::function<void()> cancelled) {
  return std::make_unique<TDialogProgressView>(parent, title, text, total, std::move(cancelled));
}

bool TDesktopServices::AskVideoLength(QWidget* parent, TVideoLength& length,
                                      const std::function<TVideoPlan(const TVideoLength&)>& plan) {
  TVideoLengthDialog dialog(parent, length, plan);
  if (dialog.exec() != QDialog::Accepted) return false;
  length = dialog.Length();
  return true;
}

bool TDesktopServices::Confirm(QWidget* parent, const QString& title, const QString& question) {
  return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::unique_ptr<TWorkerThread> TDesktopServices::StartWorker(std::function<void()> work) {
  return std::make_unique<TStdWorkerThread>(std::move(work));
}

bool TDesktopServices::AskNewRun(QWidget* parent, TRunStart& run, std::int32_t& steps) {
  TNewRunDialog dialog(parent, run, steps);
  if (dialog.exec() != QDialog::Accepted) return false;
  const std::optional<TRunStart> typed = dialog.Run();
  const std::optional<std::int32_t> typedSteps = dialog.Steps();
  if (!typed || !typedSteps) return false;  // OK is taken only with every field right
  run = *typed;
  steps = *typedSteps;
  return true;
}

bool TDesktopServices::AskRunLength(QWidget* parent, std::int32_t steps, QString& typed) {
  TRunLengthDialog dialog(parent, steps);
  if (dialog.exec() != QDialog::Accepted) return false;
  typed = dialog.Field->text();
  return true;
}

void TDesktopServices::ShowCoverageTable(QWidget* parent, const std::vector<TCoverageRun>& runs) {
  auto* dialog = new TCoverageTableDialog(parent, runs);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}
