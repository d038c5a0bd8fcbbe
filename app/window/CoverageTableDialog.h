#pragma once

// The Coverage Table dialog: the coverage of both models at each power of ten of a run's steps,
// at its end and at its cursor, for the run shown or both runs of the compare view. The rows are
// counted on a thread of their own (two whole runs a side), so the window stays usable; closing
// the dialog stops the count. Ctrl+C or Copy puts the table on the clipboard as tab-separated
// text with a header row. User-interface thread only.

#include <QDialog>
#include <stop_token>
#include <thread>
#include <vector>

#include "app/workspace/CoverageTable.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TCoverageTableDialog : public QDialog {
  Q_OBJECT

 public:
  TCoverageTableDialog(QWidget* parent, std::vector<TCoverageRun> runs);
  ~TCoverageTableDialog() override;

  // The table as shown (empty until counted), and its text for the clipboard.
  const std::vector<TCoverageSide>& Sides() const { return FSides; }
  void Copy() const;

  // Parts a test drives.
  QTableWidget* Table = nullptr;
  QLabel* Status = nullptr;
  QPushButton* CopyButton = nullptr;

 signals:
  // The rows are counted and shown.
  void Counted();

 protected:
  // Ctrl+C copies the whole table, also where the table itself would copy one cell.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Show(std::vector<TCoverageSide> sides);

  std::vector<TCoverageSide> FSides;
  std::jthread FCount;  // last member: stopped and joined first
};
