#pragma once

// The scene of one table: its outline and the part of the billiard path it is told to show,
// at its place in a native OpenGL window (TSceneWindow) that may show other tables' scenes
// beside it. A scene made without a window makes one of its own and fills it.
//
// The view maps the world [-10, 10] x [-10, 10] onto a viewport given by the main window's
// outer size: (0, 20, W, H - 20) in the main window's client coordinates, counted up from the
// client's bottom edge (TableGeometry::ViewportOf). The scene may start above that edge (the
// panel lies between); its viewport is shifted so that the table lands on the same pixels.
// The square view instead centres a square viewport on the scene itself.
//
// What the scene shows is a picture computed by our own code (TTablePicture: the rule that
// says which pixels each mark lights, how the picture is kept while the trace grows and drawn
// afresh otherwise). OpenGL only presents it: one texture of the picture's size, of which each
// paint uploads the tiles that changed, copied onto the scene's place in the window pixel for
// pixel by one framebuffer blit (drawn as one quad where the context has no blit). The picture
// can be read without a paint and without OpenGL (Picture()), so what is saved is what is on
// screen.
//
// The density view shows the same points as a visit-density picture instead: black where no
// point fell, elsewhere a colour for how many points fell on that device pixel (see
// TDensityPicture), and the outline in white on top.
//
// Short of memory, a paint that cannot be made draws nothing new: the scene shows black for
// that frame, the texture keeps what it held, and the scene says so once (PictureOutOfMemory)
// rather than letting an exception into Qt. The next paint tries again from scratch.
//
// Sizes are logical pixels; on a dense screen points are 2 and the outline 1 logical pixel
// wide, and the density counts device pixels. A pure view: it never changes what it is given.
// User-interface thread only.

#include <QImage>
#include <QLineF>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/PointSource.h"
#include "common/TVector2.h"
#include "render/DensityPicture.h"
#include "render/SceneWindow.h"
#include "render/TablePicture.h"

class QOpenGLContext;

class TSceneView : public QObject, public TSceneWindow::TPart {
  Q_OBJECT
 public:
  // A scene shown in window, or in a window of its own when none is given.
  explicit TSceneView(TSceneWindow* window = nullptr, QObject* parent = nullptr);
  ~TSceneView() override;

  // The window the scene is shown in.
  TSceneWindow& Window() const { return *FWindow; }
  // Where the scene lies in its window, in the window's logical pixels: a null rectangle (the
  // default) for the whole window.
  void SetPlace(QRect place);
  QRect Place() const override;
  // Off: the window leaves the scene out (and what lies there shows the paper). On by default.
  void SetVisible(bool on);
  bool Visible() const override { return FVisible; }

  // The path's points (stored ones not owned); they may be none. Calling it again (also with
  // the same storage, which a new run refills) means the content changed.
  void SetPath(const TPointSource& points);
  void SetPath(const TVector2* points, std::int32_t count) {
    SetPath(TPointSource(points, static_cast<std::size_t>(std::max(count, 0))));
  }
  // The points to show, first..last inclusive; none when first > last.
  void SetShown(std::int32_t first, std::int32_t last);
  // The main window's outer width and height (frame included), and how far the scene
  // window's bottom edge lies above the client's bottom edge.
  void SetView(int W, int H, int bottomOffset = 0);
  // On: the table as a square, whole and centred in the scene window, whatever the window's
  // shape (TableGeometry::SquareViewportOf on the scene's own size in device pixels) in place
  // of the view above.
  void SetSquare(bool on);
  bool Square() const { return FSquare; }
  // On: the newest point shown ringed and the path's first point marked (TTablePicture).
  void SetMarkBall(bool on);
  // How much the marks grow with the window (SizeScale::Of of the client the scene is laid out
  // in); 1 unless set.
  void SetMarkScale(double scale);
  // On: the light theme's picture (TTablePicture::TCanvas::Light).
  void SetLight(bool on);
  bool Light() const override { return FLight; }
  // On: the shown points as the density picture instead of the white trace. A point counts
  // for the device pixel containing its window coordinate under the view,
  // (ViewX + (x + 10) / 20 * ViewWidth, ViewY + (y + 10) / 20 * ViewHeight) floored, and only
  // inside the window. Switching back shows the trace exactly as before (drawn afresh).
  void SetDensity(bool on);
  bool Density() const { return FDensity; }
  // Makes the density view's room for the scene's present size, before it is switched on.
  // Throws std::bad_alloc when the memory is not there; nothing is shown differently then.
  void ReserveDensity();

  // The scene's picture of what it has been given, brought up to date now: the scene's size in
  // device pixels, Format_RGB32, with the window's device pixel ratio. The screen shows
  // exactly these pixels once painted. Needs no paint and no usable OpenGL context.
  const QImage& Picture();
  // Brings the picture up to date (as Picture() does) without reading it.
  void UpdatePicture() override;
  // The scene's canvas as its next picture will have it: size and viewport in device pixels.
  TTablePicture::TCanvas Canvas() const { return CurrentCanvas(); }
  // A picture laid over the scene's, its top left corner at topLeft in device pixels (image
  // coordinates, the top row first), clipped to the scene; a null image for none. The screen
  // and Picture() show it alike.
  void SetOverlay(const QImage& overlay, QPoint topLeft);
  QPoint OverlayAt() const { return FOverlayAt; }
  const QImage& Overlay() const { return FOverlay; }

  // Pixels laid over everything else the scene shows (the picture and the overlay): squares of
  // Size x Size device pixels, each with its top left corner at (X, Y) in image coordinates
  // (the top row first) and an opaque colour, drawn in order, a later one over an earlier. A
  // square that does not lie wholly inside the scene is left out. The caller draws its lines
  // pixel by pixel; the scene only lays them on, so that the screen and Picture() show the same
  // pixels. A change of them costs one upload of their box, never one of the picture. None when
  // empty.
  struct TMark {
    int X = 0;
    int Y = 0;
    QRgb Colour = 0;
  };
  struct TMarks {
    int Size = 1;
    std::vector<TMark> Pixels;
    // Where the marks lie, when the caller knows: segments (image coordinates) that every
    // mark's square lies within Size pixels of. The screen then draws the marks' layer only
    // along them, which costs a frame their length rather than their box's area. Empty: the
    // whole box.
    std::vector<QLineF> Along;
  };
  void SetMarks(TMarks marks);
  const TMarks& Marks() const { return FMarks; }

  // Updates the picture and paints the window now instead of at the next update request
  // (tests, benchmarks); only the update when the window is not exposed.
  void RenderNow();
  // The scene's part of its window's paint, with OpenGL current on the window, whose height
  // is windowHeight device pixels and whose context is usable when glUsable: the picture
  // brought up to date, uploaded and drawn at its place. Returns whether it covered its place;
  // where it did not, the window shows the paper there.
  bool PaintIn(int windowHeight, bool glUsable) override;
  // A paint failed for want of memory (see PictureOutOfMemory).
  void PaintFailed() noexcept override;
  // Lets go of what the scene holds in its window's context, current or not; or only forgets
  // it, when the context has gone.
  void ReleaseGL(bool contextAlive) override;

  // --- For tests and benchmarks ---------------------------------------------------------------
  // Kept: the picture described above, kept and added to. Immediate: every update draws the
  // whole picture from scratch, in a picture of its own (the kept one is left as it is); the
  // plain way, kept as the baseline that the kept picture is checked and measured against.
  enum class TDrawMode { Kept, Immediate };
  void SetDrawMode(TDrawMode mode);
  TDrawMode DrawMode() const { return FDrawMode; }
  // Pictures drawn from scratch since construction, in either mode: for the trace, those that
  // cleared the picture and drew every shown point; for the density view, those that counted
  // every shown point afresh.
  std::int64_t FullRedrawCount() const {
    return FKept.FullRedrawCount() + FImmediate.FullRedrawCount();
  }
  // The density view's counts as of the picture's last update, one per device pixel of the
  // window, row by row from the bottom row up (TDensityPicture::Counts); empty before the first.
  const std::vector<std::uint32_t>& DensityCounts() const { return Shown().DensityCounts(); }
  // The highest of the density counts of the picture brought up to date now (UpdatePicture);
  // 0 when the density view shows nothing.
  std::uint32_t DensityMaxCount() {
    UpdatePicture();
    return Shown().DensityMaxCount();
  }
  // The colour the density view gives a pixel with count visits when the most visited has
  // maxCount (TDensityPicture::Colour).
  static QRgb DensityColour(std::uint32_t count, std::uint32_t maxCount) {
    return TDensityPicture::Colour(count, maxCount);
  }
  // Makes every allocation of the density view fail, as it would short of memory.
  void SetDensityAllocationFails(bool fail);

  // Off: the picture is drawn as a quad even where the context could blit it, the way a
  // context without framebuffer blits shows it. On by default.
  void SetBlitAllowed(bool on);
  // Whether the last paint put the picture on the screen by a blit.
  bool PresentedByBlit() const { return FPresentedByBlit; }

  // Whether a paint has put a whole picture on the screen since the scene was made.
  bool PictureShown() const { return FPictureShown; }
  // Paints of the window that included the scene since it was made.
  std::int64_t PaintCount() const { return FPaintCount; }

 signals:
  // An update could not get the memory for the density view. The scene has let go of the
  // density counts and shows the table without points until the owner switches the view off
  // (or on again when there may be room). Sent once per failure, never on every update.
  void DensityOutOfMemory();
  // A paint (or the window's other event handling) failed for want of memory, ours or the
  // OpenGL driver's: the frame is black, and what the texture held is kept. Sent once, when
  // paints start failing; again only after one has succeeded in between. When PictureShown()
  // is still false, the table has never been shown.
  void PictureOutOfMemory();

 private:
  // Asks the window for a paint.
  void update();
  // The scene's size and place in the window's device pixels.
  QRect DevicePlace() const;
  // Makes the scene's textures in the window's current context.
  void MakeGL();
  TTablePicture::TCanvas CurrentCanvas() const;
  TTablePicture::TState WantedState() const;
  TTablePicture& Shown() { return FDrawMode == TDrawMode::Kept ? FKept : FImmediate; }
  const TTablePicture& Shown() const { return FDrawMode == TDrawMode::Kept ? FKept : FImmediate; }
  // The paint: the picture brought up to date, uploaded and drawn; false when memory failed
  // on the way (the texture then keeps its last whole picture, or none).
  bool Paint(bool glUsable);
  // Brings the texture up to the shown picture: the changed tiles, or all of it when the
  // texture held another picture or size.
  void UploadPicture();
  // Whether the driver had the memory for the uploads since the last call; forgets the
  // texture's content when not.
  bool UploadsKept();
  // Brings the texture's overlay rows up to date: the overlay over the picture, or the
  // picture's own rows where an overlay was and is no more.
  void UploadOverlay();
  // Uploads rows first..last (of the picture) of the overlay.
  void UploadOverlayRows(int first, int last);
  // Uploads the picture's changed tiles (TTablePicture::ChangedTiles) within its changed rows.
  void UploadChangedTiles(const TTablePicture& picture);
  // Uploads the picture's rows first..last, around an overlay that stays in the texture.
  void UploadPictureRows(int first, int last);
  // Uploads the picture's columns [left, right) of rows first..last, around the overlay.
  void UploadPictureRect(int left, int right, int first, int last);
  // The picture's texture over the scene's place: copied by a framebuffer blit where the
  // context has one, drawn as a quad otherwise. Either way every pixel shows its texel.
  void PresentPicture();
  // Attaches the texture, made afresh, to the framebuffer the blit reads; falls back to the
  // quad when the driver cannot read from it.
  void AttachPresentFramebuffer();
  // The picture's texture over the viewport, which the paint has set to the scene's place.
  void DrawPictureQuad() const;
  // The marks over it, pixel for pixel as Picture() lays them on: a layer texture of the
  // picture's size, transparent but for them within their box, the box uploaded when they
  // change.
  void DrawMarks();
  // Makes the layer of the marks that lie inside a picture of width x height and uploads their
  // box, before the frame draws anything (an upload after a draw may wait for it).
  void UploadMarks(int width, int height);
  // Whether a mark's square lies wholly inside a picture of width x height.
  bool MarkInside(const TMark& mark, int width, int height) const;

  // The window, owned when the scene made it.
  std::unique_ptr<TSceneWindow> FOwnWindow;
  QPointer<TSceneWindow> FWindow;
  QRect FPlace;
  bool FVisible = true;
  // The window's height in device pixels during a paint: the blit counts rows from the bottom.
  int FWindowHeight = 0;

  TPointSource FPoints;
  std::int32_t FCount = 0;
  std::int32_t FFirst = 0;
  std::int32_t FLast = -1;
  int FViewW = -1;  // -1 until SetView: the view then follows the window's own size
  int FViewH = -1;
  int FBottomOffset = 0;
  std::uint64_t FPathGeneration = 0;
  TDrawMode FDrawMode = TDrawMode::Kept;
  bool FDensity = false;
  bool FSquare = false;
  bool FMarkBall = false;
  double FMarkScale = 1.0;
  bool FLight = false;
  // The density view failed for want of memory and has not been switched off since.
  bool FDensityFailed = false;
  // Paints have failed for want of memory since the last that succeeded.
  bool FPaintFailing = false;
  bool FPictureShown = false;
  std::int64_t FPaintCount = 0;
  bool FDensityAllocationFails = false;

  TTablePicture FKept;
  TTablePicture FImmediate;

  // The texture holds the picture FUploaded (of FTextureWidth x FTextureHeight) as of its last
  // MarkUploaded(); no picture when FUploaded is null. FGLMade: the textures are made in the
  // window's context (which is usable when FGLReady).
  bool FGLMade = false;
  bool FGLReady = false;
  unsigned FTexture = 0;
  int FTextureWidth = 0;
  int FTextureHeight = 0;
  const TTablePicture* FUploaded = nullptr;
  // The framebuffer that reads the texture for the blit (0: none), and whether it can.
  unsigned FPresentFramebuffer = 0;
  bool FBlitReady = false;
  bool FBlitAllowed = true;
  bool FPresentedByBlit = false;
  // Whether this frame's picture covers the whole window (nothing to clear).
  bool FFrameCovered = false;

  TMarks FMarks;
  // The marks' layer texture (of the picture's size), their box on the picture it was made for,
  // and whether the marks have changed since.
  unsigned FMarksTexture = 0;
  int FMarksTextureWidth = 0;
  int FMarksTextureHeight = 0;
  QRect FMarksBox;
  QSize FMarksCanvas;
  bool FMarksDirty = true;
  QImage FOverlay;
  QPoint FOverlayAt;
  // The picture with the overlay on it, as Picture() returns it while there is one.
  QImage FComposite;
  // Rows of the texture that hold an overlay (first > last: none).
  int FOverlayFirstRow = 0;
  int FOverlayLastRow = -1;
  int FOverlayFirstColumn = 0;  // and the columns, when it has rows
  int FOverlayLastColumn = -1;
  // What changed since the overlay was last uploaded: nothing (it stays in the texture), its
  // pixels in the same place, or its place or size (or the texture was made afresh).
  enum class TOverlayChange { None, Replaced, Moved };
  TOverlayChange FOverlayChange = TOverlayChange::None;
};
