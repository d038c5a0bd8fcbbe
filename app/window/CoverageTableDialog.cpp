/*
 * Shows a table of coverage that a worker thread counts while the dialog is already open. The
 * constructor builds the widgets, then starts the worker, which posts its finished sides to Show
 * on the dialog's own thread. Show keeps them in FSides, fills the table and enables Copy. Only
 * that thread touches the widgets and FSides.
 */
#include "app/window/CoverageTableDialog.h"

#include <QKeyEvent>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TCoverageTableDialog::TCoverageTableDialog(QWidget* parent, std::vector<TCoverageRun> runs)
    : QDialog(parent) {
  setWindowTitle(tr("Coverage Table"));
  auto* layout = new QVBoxLayout(this);
  Status = new QLabel(tr("Counting the cells each model visits..."), this);
  Table = new QTableWidget(this);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setAccessibleName(tr("Coverage of both models at each power of ten of the steps"));
  Table->verticalHeader()->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  CopyButton = buttons->addButton(tr("Copy"), QDialogButtonBox::ActionRole);
  CopyButton->setEnabled(false);
  layout->addWidget(Status);
  layout->addWidget(Table);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(CopyButton, &QPushButton::clicked, this, [this] { Copy(); });
  Table->installEventFilter(this);
  resize(640, 420);
  // Started last, when the widgets Show needs exist. The thread owns the runs, so it reads nothing
  // the caller may change.
  FCount = std::jthread([this, runs = std::move(runs)](std::stop_token stop) {
    std::vector<TCoverageSide> sides;
    for (const TCoverageRun& run : runs) {
      sides.push_back(CoverageTable::Side(run, stop));
      // A stopped count may have left its last side incomplete, so nothing is posted.
      if (stop.stop_requested()) return;
    }
    // Posted to the dialog: dropped with it if it has closed meanwhile.
    QMetaObject::invokeMethod(
        this, [this, sides = std::move(sides)]() mutable { Show(std::move(sides)); },
        Qt::QueuedConnection);
  });
}

// Destroying FCount asks the worker to stop and waits for it, so the dialog the worker posts to is
// still there.
TCoverageTableDialog::~TCoverageTableDialog() = default;

// Sees the key before the table does; returning true keeps the table from acting on it as well.
bool TCoverageTableDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Table && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    Copy();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Serves the key when the focus is elsewhere in the dialog, on a button for instance.
void TCoverageTableDialog::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    Copy();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TCoverageTableDialog::Copy() const {
  if (FSides.empty()) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(CoverageTable::Tsv(FSides)));
}

void TCoverageTableDialog::Show(std::vector<TCoverageSide> sides) {
  FSides = std::move(sides);
  // The same columns as the copied text.
  const QStringList lines =
      QString::fromStdString(CoverageTable::Tsv(FSides)).split(u'\n', Qt::SkipEmptyParts);
  const QStringList header = lines.front().split(u'\t');
  Table->setColumnCount(static_cast<int>(header.size()));
  Table->setHorizontalHeaderLabels(header);
  Table->setRowCount(static_cast<int>(lines.size() - 1));
  for (int row = 1; row < lines.size(); ++row) {
    const QStringList cells = lines[row].split(u'\t');
    for (int column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      // Numbers line up at the right; these two columns keep the default alignment.
      if (header[column] != QStringLiteral("side") && header[column] != QStringLiteral("row"))
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      Table->setItem(row - 1, column, item);
    }
  }
  Table->resizeColumnsToContents();
  Status->setText(tr("Cells of the 256 x 256 grid visited by the first steps of each model."));
  CopyButton->setEnabled(true);
  // Sent last, so a receiver finds Sides and the table filled.
  emit Counted();
}
