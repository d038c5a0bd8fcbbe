#include "app/window/SideViews.h"

#include <QLabel>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include "app/outputs/CoveragePlot.h"
#include "app/workspace/OtherCurveJob.h"
#include "app/workspace/SceneLayout.h"
#include "app/workspace/Workspace.h"
#include "common/PercentText.h"
#include "render/SceneView.h"
#include "render/SceneWindow.h"

namespace {

// The colours of the readout (text too) and of the window behind it in the view's theme; the
// panel keeps its own.
void ShowTheme(QWidget& widget, bool light, bool text = true) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, SceneLayout::PaperOf(light));
  if (text) palette.setColor(QPalette::WindowText, SceneLayout::ReadoutColourOf(light));
  if (palette != widget.palette()) widget.setPalette(palette);
}

QString TableDescription(const TReplay& replay) {
  if (replay.State() == TReplayState::NoRun) return QObject::tr("Empty table, no run yet");
  return QObject::tr("Table, step %1 of %2, coverage %3 %")
      .arg(replay.PointsShown())
      .arg(replay.Path().size())
      .arg(QString::fromStdString(PercentText(replay.CellsVisited(), TCoverage::Cells)));
}

}  // namespace

TSideViews::TSideViews(const TWorkspace& workspace, QWidget& window)
    : QObject(&window), FWorkspace(workspace), FWindow(window) {
  FScenes = new TSceneWindow;
  // Clicks, hover and keys belong to the widgets: the scenes only show.
  FScenes->setFlag(Qt::WindowTransparentForInput);
  FScenes->setFlag(Qt::WindowDoesNotAcceptFocus);
  FScenesBox = QWidget::createWindowContainer(FScenes, &FWindow);
  FScenesBox->setFocusPolicy(Qt::NoFocus);
  FScenesBox->setAttribute(Qt::WA_TransparentForMouseEvents);
  View(0);
  NameTables();
}

TSideViews::~TSideViews() {
  // The other model's curves stop before the workspace they read from goes.
  for (TSideView& side : FViews) {
    delete side.Curve;
    side.Curve = nullptr;
  }
}

TSideViews::TSideView& TSideViews::View(int index) {
  while (static_cast<int>(FViews.size()) <= index) {
    const int side = static_cast<int>(FViews.size());
    TSideView view;
    view.Scene = new TSceneView(FScenes, this);
    // Under the scenes' window, which no widget can cover: it is seen through.
    view.Box = new QWidget(&FWindow);
    view.Box->stackUnder(FScenesBox);
    view.Box->setFocusPolicy(Qt::NoFocus);
    view.Box->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(view.Scene, &TSceneView::DensityOutOfMemory, this, &TSideViews::DensityOutOfMemory,
            Qt::QueuedConnection);
    connect(view.Scene, &TSceneView::PictureOutOfMemory, this, &TSideViews::PictureOutOfMemory,
            Qt::QueuedConnection);
    // The readout: grey text at the top left of its side, one fixed height so that a new text
    // repaints only itself.
    view.Readout = new QLabel(&FWindow);
    view.Readout->setFont(SceneLayout::ReadoutFont());
    QPalette readoutPalette = view.Readout->palette();
    readoutPalette.setColor(QPalette::WindowText, SceneLayout::ReadoutColour);
    readoutPalette.setColor(QPalette::Window, Qt::black);
    view.Readout->setPalette(readoutPalette);
    view.Readout->setAutoFillBackground(true);
    view.Readout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.Readout->setTextFormat(Qt::PlainText);
    view.Readout->setCursor(Qt::ArrowCursor);
    view.Curve = new TOtherCurveJob(this);
    connect(view.Curve, &TOtherCurveJob::Ready, this, [this, side] {
      if (side >= FWorkspace.SideCount()) return;
      const TSideView& shown = FViews[static_cast<std::size_t>(side)];
      PlotOn(side, DescribeScene(FWorkspace.Side(side), FWorkspace.View(), shown.Scene->Canvas()));
    });
    if (side > 0) {
      view.Scene->SetVisible(false);
      view.Box->hide();
      view.Readout->hide();
    }
    FViews.push_back(view);
  }
  return FViews[static_cast<std::size_t>(index)];
}

const TSideViews::TSideView* TSideViews::Made(int index) const {
  return index < static_cast<int>(FViews.size()) ? &FViews[static_cast<std::size_t>(index)]
                                                 : nullptr;
}

QRect TSideViews::SideRect(int index) const {
  // The current run on the right: sides are placed from the left, the current one last.
  const int count = FWorkspace.SideCount();
  return SceneLayout::SideRect(FWindow.size(), count - 1 - index, count);
}

void TSideViews::LayOut() {
  // Each side's readout holds the strip above its scene; the scene fills what lies between it
  // and the panel, as a window of the side's size. The scenes' window spans them all.
  QRect scenes;
  for (int i = 0; i < FWorkspace.SideCount(); ++i) {
    const QRect place = SideRect(i);
    scenes |= SceneLayout::SceneRect(place.size()).translated(place.topLeft());
  }
  FScenesBox->setGeometry(scenes);
  // Scenes whose readouts differ in height start at different rows: the window then leaves
  // out what lies over the higher readout.
  QRegion shape;
  for (int i = 0; i < FWorkspace.SideCount(); ++i) {
    const QRect place = SideRect(i);
    shape += SceneLayout::SceneRect(place.size()).translated(place.topLeft() - scenes.topLeft());
  }
  FScenes->setMask(shape == QRegion(shape.boundingRect()) ? QRegion() : shape);
  for (int i = 0; i < static_cast<int>(FViews.size()); ++i) {
    const TSideView& side = FViews[static_cast<std::size_t>(i)];
    const bool shown = i < FWorkspace.SideCount();
    if (shown) {
      const QRect place = SideRect(i);
      const QRect scene = SceneLayout::SceneRect(place.size()).translated(place.topLeft());
      side.Readout->setFont(SceneLayout::ReadoutFont(SceneLayout::ScaleOf(place.size())));
      side.Readout->setGeometry(SceneLayout::ReadoutRect(place.size()).translated(place.topLeft()));
      side.Box->setGeometry(scene);
      side.Scene->SetPlace(scene.translated(-scenes.topLeft()));
    }
    side.Scene->SetVisible(shown);
    side.Readout->setVisible(shown);
    side.Box->setVisible(shown && !FCovered);
  }
  FScenesBox->setVisible(!FCovered);
  ShowReadouts();
}

void TSideViews::SetCovered(bool covered) {
  if (covered == FCovered) return;
  FCovered = covered;
  LayOut();
}

void TSideViews::FollowSize(QSize frame) {
  for (int i = 0; i < FWorkspace.SideCount(); ++i) {
    const QSize client = SideRect(i).size();
    const SceneLayout::TStretch stretch = SceneLayout::StretchOf(client, client + frame);
    View(i).Scene->SetView(stretch.Width, stretch.Height, stretch.BottomOffset);
    View(i).Scene->SetMarkScale(SceneLayout::ScaleOf(client));
  }
}

std::vector<TSceneState> TSideViews::ShowScenes() {
  std::vector<TSceneState> scenes;
  for (int i = 0; i < FWorkspace.SideCount(); ++i) {
    TSideView& side = View(i);
    const TReplay& replay = FWorkspace.Side(i);
    // The canvas the scene is described on follows the view's shape.
    side.Scene->SetSquare(FWorkspace.View().Square);
    const TSceneState scene = DescribeScene(replay, FWorkspace.View(), side.Scene->Canvas());
    if (const std::uint64_t key = FWorkspace.PathKey(i); key != side.PathKey) {
      side.Scene->SetPath(replay.Path());
      side.PathKey = key;
    }
    side.Scene->SetDensity(scene.Table.Density);
    side.Scene->SetMarkBall(scene.Table.MarkBall);
    side.Scene->SetLight(FWorkspace.View().Light);
    ShowTheme(*side.Readout, FWorkspace.View().Light);
    if (i == 0) ShowTheme(FWindow, FWorkspace.View().Light, false);
    side.Scene->SetShown(scene.Table.Run.First, scene.Table.Run.Last);
    // The plot keeps off the ball at every tick, not only when the readout is renewed.
    if (!scene.Plot.Empty() && scene.Plot != side.PlotPlace) PlotAt(i, scene);
    scenes.push_back(scene);
  }
  // A side no longer shown lets go of its points, and takes the next run's whatever it is.
  for (int i = FWorkspace.SideCount(); i < static_cast<int>(FViews.size()); ++i) {
    TSideView& side = FViews[static_cast<std::size_t>(i)];
    side.Scene->SetPath(nullptr, 0);
    side.Scene->SetOverlay({}, {});
    side.PlotPlace = {};
    side.PathKey = std::numeric_limits<std::uint64_t>::max();
    side.ReadoutShown.clear();
  }
  return scenes;
}

void TSideViews::ShowTexts(const std::vector<TSceneState>& scenes) {
  bool changed = false;
  for (int i = 0; i < static_cast<int>(scenes.size()); ++i) {
    const TSceneState& scene = scenes[static_cast<std::size_t>(i)];
    PlotOn(i, scene);
    TSideView& side = View(i);
    const QString text = scene.Readout();
    if (side.ReadoutShown == text) continue;
    side.ReadoutShown = text;
    changed = true;
    // A screen reader reads the whole text, however narrow the window.
    side.Readout->setAccessibleName(text);
    side.Box->setAccessibleDescription(TableDescription(FWorkspace.Side(i)));
  }
  if (changed) ShowReadouts();
}

void TSideViews::PlotAt(int index, const TSceneState& scene) {
  TSideView& side = View(index);
  if (!CornerPanel::MovesAsItStands(side.PlotPlace, scene.Plot)) {
    PlotOn(index, scene);
    return;
  }
  side.Scene->SetOverlay(side.Scene->Overlay(), scene.Plot.TopLeft);
  side.PlotPlace = scene.Plot;
}

void TSideViews::PlotOn(int index, const TSceneState& scene) {
  TSideView& side = View(index);
  side.PlotPlace = scene.Plot;
  if (scene.Plot.Empty()) {
    side.Scene->SetOverlay({}, {});
    return;
  }
  const TFirstVisits* otherVisits = nullptr;
  if (FWorkspace.View().Plot) {
    const TOtherCurveJob::TRun other = TOtherCurveJob::OtherOf(*scene.Replay);
    side.Curve->Request(other);
    otherVisits = side.Curve->Curve(other);
  }
  // The legend's scale is the picture's as it stands after this change.
  const std::uint32_t densityMax = scene.Table.Density ? side.Scene->DensityMaxCount() : 0;
  side.Scene->SetOverlay(DrawScenePlot(scene, otherVisits, densityMax), scene.Plot.TopLeft);
}

void TSideViews::SetAimReadout(const QString& aim) {
  FAimReadout = aim;
  ShowReadouts();
}

void TSideViews::SetNote(const QString& note) {
  if (FNote == note) return;
  FNote = note;
  ShowReadouts();
}

QString TSideViews::ReadoutInPicture(int index) const {
  if (index == 0 && !FAimReadout.isEmpty()) return FAimReadout;
  return FViews[static_cast<std::size_t>(index)].ReadoutShown;
}

QString TSideViews::ReadoutOnScreen(int index) const {
  const QString readout = ReadoutInPicture(index);
  return index == 0 && !FNote.isEmpty() ? readout + QStringLiteral("   ") + FNote : readout;
}

void TSideViews::ShowReadouts() {
  for (int i = 0; i < FWorkspace.SideCount() && i < static_cast<int>(FViews.size()); ++i) {
    FViews[static_cast<std::size_t>(i)].Readout->setText(
        SceneLayout::ReadoutLines(ReadoutOnScreen(i), SideRect(i).size()).join(u'\n'));
  }
}

void TSideViews::NameTables() {
  const TWorkspace::TCompareMode mode = FWorkspace.Compare();
  if (mode == TWorkspace::TCompareMode::Off) {
    View(0).Box->setAccessibleName(tr("Table"));
    return;
  }
  const bool models = mode == TWorkspace::TCompareMode::Models;
  View(1).Box->setAccessibleName(models ? tr("Left table: stepped path")
                                        : tr("Left table: previous run"));
  View(0).Box->setAccessibleName(models ? tr("Right table: exact billiard")
                                        : tr("Right table: current run"));
}

QImage TSideViews::Picture(double ratio) {
  const auto picture = [this, ratio](int index) {
    return SceneLayout::ComposePicture(SideRect(index).size(), ratio, View(index).Scene->Picture(),
                                       ReadoutInPicture(index), FWorkspace.View().Light);
  };
  if (FWorkspace.SideCount() == 1) return picture(0);
  return SceneLayout::JoinSides(picture(1), picture(0));
}
