#include "render/SceneView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <algorithm>
#include <new>

#include <GL/gl.h>

#include "common/TableGeometry.h"
#include "render/SceneWindow.h"

TSceneView::TSceneView(TSceneWindow* window, QObject* parent) : QObject(parent) {
  if (window == nullptr) {
    FOwnWindow = std::make_unique<TSceneWindow>();
    window = FOwnWindow.get();
  }
  FWindow = window;
  FWindow->Attach(*this);
  FKept.SetKeepDensityReady(true);
}

TSceneView::~TSceneView() {
  if (FWindow == nullptr) return;
  ReleaseGL(true);
  FWindow->Detach(*this);
  // An own window goes after the scene has left it.
}

void TSceneView::update() {
  if (FWindow != nullptr) FWindow->update();
}

void TSceneView::SetPlace(QRect place) {
  if (place == FPlace) return;
  FPlace = place;
  update();
}

QRect TSceneView::Place() const {
  if (!FPlace.isNull() || FWindow == nullptr) return FPlace;
  return QRect(QPoint(0, 0), FWindow->size());
}

void TSceneView::SetVisible(bool on) {
  if (on == FVisible) return;
  FVisible = on;
  update();
}

QRect TSceneView::DevicePlace() const {
  const QRect place = Place();
  const qreal ratio = FWindow != nullptr ? FWindow->devicePixelRatio() : 1.0;
  return QRect(TableGeometry::ToDevice(place.x(), ratio), TableGeometry::ToDevice(place.y(), ratio),
               TableGeometry::ToDevice(place.width(), ratio),
               TableGeometry::ToDevice(place.height(), ratio));
}

void TSceneView::SetPath(const TPointSource& points) {
  // No early return on equal arguments: the storage is refilled by every run.
  FPoints = points;
  FCount = static_cast<std::int32_t>(points.size());
  ++FPathGeneration;
  update();
}

void TSceneView::SetShown(std::int32_t first, std::int32_t last) {
  if (first == FFirst && last == FLast) return;
  FFirst = first;
  FLast = last;
  update();
}

void TSceneView::SetView(int W, int H, int bottomOffset) {
  if (W == FViewW && H == FViewH && bottomOffset == FBottomOffset) return;
  FViewW = W;
  FViewH = H;
  FBottomOffset = bottomOffset;
  update();
}

void TSceneView::SetSquare(bool on) {
  if (on == FSquare) return;
  FSquare = on;
  update();
}

void TSceneView::SetMarkBall(bool on) {
  if (on == FMarkBall) return;
  FMarkBall = on;
  update();
}

void TSceneView::SetMarkScale(double scale) {
  if (scale == FMarkScale) return;
  FMarkScale = scale;
  update();
}

void TSceneView::SetLight(bool on) {
  if (on == FLight) return;
  FLight = on;
  update();
}

void TSceneView::SetDensity(bool on) {
  if (on == FDensity) return;
  FDensity = on;
  FDensityFailed = false;
  update();
}

void TSceneView::ReserveDensity() {
  FKept.ReserveDensity(CurrentCanvas());
}

void TSceneView::SetDensityAllocationFails(bool fail) {
  FDensityAllocationFails = fail;
  FKept.SetDensityAllocationFails(fail);
  FImmediate.SetDensityAllocationFails(fail);
}

void TSceneView::SetDrawMode(TDrawMode mode) {
  if (mode == FDrawMode) return;
  FDrawMode = mode;
  update();
}

void TSceneView::SetBlitAllowed(bool on) {
  if (on == FBlitAllowed) return;
  FBlitAllowed = on;
  update();
}

void TSceneView::SetOverlay(const QImage& overlay, QPoint topLeft) {
  if (overlay.isNull() && FOverlay.isNull()) return;
  // A new overlay over the same pixels covers the old one whole: nothing to take back.
  const bool samePlace = !overlay.isNull() && !FOverlay.isNull() && topLeft == FOverlayAt &&
                         overlay.size() == FOverlay.size();
  FOverlayChange =
      std::max(FOverlayChange, samePlace ? TOverlayChange::Replaced : TOverlayChange::Moved);
  FOverlay = overlay;
  FOverlayAt = topLeft;
  update();
}

const QImage& TSceneView::Picture() {
  UpdatePicture();
  const QImage& image = Shown().Image();
  if ((FOverlay.isNull() && FMarks.Pixels.empty()) || image.isNull()) return image;
  FComposite = image.copy();
  FComposite.setDevicePixelRatio(image.devicePixelRatio());
  // Clipped to the picture, row by row.
  const int left = std::max(FOverlayAt.x(), 0);
  const int right = std::min(FOverlayAt.x() + FOverlay.width(), FComposite.width());
  for (int r = 0; r < FOverlay.height() && left < right; ++r) {
    const int row = FOverlayAt.y() + r;
    if (row < 0 || row >= FComposite.height()) continue;
    std::copy_n(reinterpret_cast<const QRgb*>(FOverlay.constScanLine(r)) + (left - FOverlayAt.x()),
                right - left, reinterpret_cast<QRgb*>(FComposite.scanLine(row)) + left);
  }
  const int width = FComposite.width(), height = FComposite.height();
  for (const TMark& mark : FMarks.Pixels) {
    if (!MarkInside(mark, width, height)) continue;
    for (int y = mark.Y; y < mark.Y + FMarks.Size; ++y) {
      std::fill_n(reinterpret_cast<QRgb*>(FComposite.scanLine(y)) + mark.X, FMarks.Size,
                  mark.Colour | 0xFF000000u);
    }
  }
  return FComposite;
}

void TSceneView::SetMarks(TMarks marks) {
  if (marks.Pixels.empty() && FMarks.Pixels.empty()) return;
  marks.Size = std::max(marks.Size, 1);
  FMarks = std::move(marks);
  FMarksDirty = true;
  update();
}

bool TSceneView::MarkInside(const TMark& mark, int width, int height) const {
  return mark.X >= 0 && mark.Y >= 0 && mark.X <= width - FMarks.Size &&
         mark.Y <= height - FMarks.Size;
}

void TSceneView::UpdatePicture() {
  TTablePicture& picture = Shown();
  const TTablePicture::TState state = WantedState();
  const TTablePicture::TResult result =
      FDrawMode == TDrawMode::Kept ? picture.Show(state) : picture.Redraw(state);
  if (result == TTablePicture::TResult::DensityOutOfMemory) {
    FDensityFailed = true;
    picture.Show(WantedState());
    emit DensityOutOfMemory();
  }
}

void TSceneView::RenderNow() {
  if (FWindow != nullptr) FWindow->RenderNow();
}

TTablePicture::TCanvas TSceneView::CurrentCanvas() const {
  const qreal ratio = FWindow != nullptr ? FWindow->devicePixelRatio() : 1.0;
  const QRect place = Place();
  const int outerW = FViewW >= 0 ? FViewW : place.width();
  const int outerH = FViewH >= 0 ? FViewH : place.height();
  TTablePicture::TCanvas canvas;
  canvas.Width = TableGeometry::ToDevice(place.width(), ratio);
  canvas.Height = TableGeometry::ToDevice(place.height(), ratio);
  canvas.View = FSquare ? TableGeometry::SquareViewportOf(canvas.Width, canvas.Height, ratio)
                        : TableGeometry::ViewportOf(outerW, outerH, FBottomOffset, ratio);
  canvas.Ratio = ratio;
  canvas.Scale = FMarkScale;
  canvas.Light = FLight;
  return canvas;
}

TTablePicture::TState TSceneView::WantedState() const {
  TTablePicture::TState state;
  state.Canvas = CurrentCanvas();
  state.Points = FPoints;
  state.PathGeneration = FPathGeneration;
  state.Run.First = std::max(FFirst, 0);
  state.Run.Last = std::min(FLast, FCount - 1);
  state.Density = FDensity;
  state.MarkBall = FMarkBall;
  if (FDensity && FDensityFailed) {
    // The table without points until the owner switches the view.
    state.Density = false;
    state.Run = {};
  }
  return state;
}

void TSceneView::MakeGL() {
  FUploaded = nullptr;
  FGLMade = true;
  FGLReady = false;
  QOpenGLContext* ctx = FWindow->context();
  glGenTextures(1, &FMarksTexture);
  glBindTexture(GL_TEXTURE_2D, FMarksTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  FMarksTextureWidth = 0;
  FMarksTextureHeight = 0;
  FMarksDirty = true;
  glGenTextures(1, &FTexture);
  glBindTexture(GL_TEXTURE_2D, FTexture);
  // One texel a pixel: nothing is ever filtered or repeated.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  FTextureWidth = 0;
  FTextureHeight = 0;
  FPresentFramebuffer = 0;
  if (ctx->format().majorVersion() >= 3 ||
      ctx->hasExtension(QByteArrayLiteral("GL_ARB_framebuffer_object"))) {
    ctx->functions()->glGenFramebuffers(1, &FPresentFramebuffer);
  }
  FBlitReady = false;
  FGLReady = true;
}

void TSceneView::ReleaseGL(bool contextAlive) {
  QOpenGLContext* ctx = FWindow != nullptr ? FWindow->context() : nullptr;
  if (contextAlive && ctx != nullptr &&
      (FTexture != 0 || FMarksTexture != 0 || FPresentFramebuffer != 0)) {
    // The window's paint may be under way: what is current stays current.
    QOpenGLContext* const current = QOpenGLContext::currentContext();
    QSurface* const surface = current != nullptr ? current->surface() : nullptr;
    if (current == ctx || ctx->makeCurrent(FWindow)) {
      if (FPresentFramebuffer != 0) ctx->functions()->glDeleteFramebuffers(1, &FPresentFramebuffer);
      if (FTexture != 0) glDeleteTextures(1, &FTexture);
      if (FMarksTexture != 0) glDeleteTextures(1, &FMarksTexture);
      if (current != ctx) {
        ctx->doneCurrent();
        if (current != nullptr) current->makeCurrent(surface);
      }
    }
  }
  FPresentFramebuffer = 0;
  FBlitReady = false;
  FTexture = 0;
  FMarksTexture = 0;
  FMarksTextureWidth = 0;
  FMarksTextureHeight = 0;
  FTextureWidth = 0;
  FTextureHeight = 0;
  FUploaded = nullptr;
  FGLMade = false;
  FGLReady = false;
}

bool TSceneView::PaintIn(int windowHeight, bool glUsable) {
  ++FPaintCount;
  FWindowHeight = windowHeight;
  FFrameCovered = false;
  bool painted = false;
  try {
    painted = Paint(glUsable);
  } catch (...) {
    painted = false;
  }
  if (painted) {
    FPaintFailing = false;
  } else {
    PaintFailed();
  }
  return FFrameCovered;
}

bool TSceneView::Paint(bool glUsable) {
  UpdatePicture();
  if (!glUsable) return true;  // black, as ReportGLContextFailure has said
  if (!FGLMade) MakeGL();
  if (!FGLReady) return true;
  const QImage& image = Shown().Image();
  // A picture of some size but no pixels is one whose memory could not be had.
  if (image.isNull()) return CurrentCanvas().Width <= 0 || CurrentCanvas().Height <= 0;
  UploadsKept();  // what went wrong before is not this paint's
  UploadPicture();
  UploadOverlay();
  // Before anything is drawn: an upload after a draw of the frame may wait for that draw.
  if (!FMarks.Pixels.empty() && FMarksTexture != 0 &&
      (FMarksDirty || FMarksCanvas != image.size())) {
    UploadMarks(image.width(), image.height());
  }
  // A driver short of memory may crash drawing from a texture it could not fill.
  if (!UploadsKept()) return false;
  const QRect place = DevicePlace();
  glViewport(place.x(), FWindowHeight - place.y() - image.height(), image.width(), image.height());
  PresentPicture();
  FFrameCovered = true;
  DrawMarks();
  FPictureShown = true;
  return true;
}

bool TSceneView::UploadsKept() {
  bool kept = true;
  // Bounded: a lost context may go on reporting its error.
  for (int i = 0; i < 16; ++i) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    if (error == GL_OUT_OF_MEMORY) kept = false;
  }
  if (!kept) {
    // Made again in full by the next paint.
    FTextureWidth = 0;
    FTextureHeight = 0;
    FUploaded = nullptr;
    FMarksTextureWidth = 0;
    FMarksTextureHeight = 0;
    FMarksDirty = true;
  }
  return kept;
}

void TSceneView::PaintFailed() noexcept {
  // The picture may have been left half brought up to date: it is let go of, which gives its
  // memory back too, and the next update draws it afresh. The texture keeps what it holds
  // until then.
  TTablePicture& picture = Shown();
  picture = TTablePicture();
  picture.SetKeepDensityReady(&picture == &FKept);
  picture.SetDensityAllocationFails(FDensityAllocationFails);
  FUploaded = nullptr;
  if (FPaintFailing) return;
  FPaintFailing = true;
  try {
    emit PictureOutOfMemory();
  } catch (...) {
    // A receiver that cannot even be told is told nothing; the scene goes on as it is.
  }
}

void TSceneView::UploadOverlay() {
  const QImage& image = Shown().Image();
  const int width = image.width(), height = image.height();
  // An overlay that stays where it is stays in the texture (the picture's uploads go around
  // it); one drawn afresh in the same place covers the old one whole.
  const TOverlayChange change = FOverlayChange;
  FOverlayChange = TOverlayChange::None;
  if (change == TOverlayChange::None) return;
  if (change == TOverlayChange::Replaced) {
    if (!FOverlay.isNull() && FOverlayFirstRow <= FOverlayLastRow)
      UploadOverlayRows(FOverlayFirstRow, FOverlayLastRow);
    return;
  }
  // Where an overlay was: the picture's own rows again (the overlay goes back on below).
  if (FOverlayFirstRow <= FOverlayLastRow) {
    const int first = std::max(FOverlayFirstRow, 0), last = std::min(FOverlayLastRow, height - 1);
    if (first <= last) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, width, last - first + 1, GL_BGRA,
                      GL_UNSIGNED_INT_8_8_8_8_REV, image.constScanLine(first));
    }
    FOverlayFirstRow = 0;
    FOverlayLastRow = -1;
  }
  if (FOverlay.isNull()) return;
  const int left = std::max(FOverlayAt.x(), 0);
  const int right = std::min(FOverlayAt.x() + FOverlay.width(), width);
  const int top = std::max(FOverlayAt.y(), 0);
  const int bottom = std::min(FOverlayAt.y() + FOverlay.height(), height);
  if (left >= right || top >= bottom) return;
  FOverlayFirstRow = top;
  FOverlayLastRow = bottom - 1;
  FOverlayFirstColumn = left;
  FOverlayLastColumn = right - 1;
  UploadOverlayRows(top, bottom - 1);
}

void TSceneView::UploadChangedTiles(const TTablePicture& picture) {
  const TTablePicture::TRows rows = picture.ChangedRows();
  if (rows.First > rows.Last) return;
  const std::vector<std::uint8_t>& tiles = picture.ChangedTiles();
  const int columns = picture.TileColumns();
  const int width = picture.Image().width(), height = picture.Image().height();
  constexpr int size = TTablePicture::KTileSize;
  if (columns <= 0 || tiles.size() % static_cast<std::size_t>(columns) != 0) {
    UploadPictureRows(rows.First, rows.Last);
    return;
  }
  // Each band of tiles within the changed rows: its runs of changed tiles, one upload a run.
  for (int band = rows.First / size; band <= rows.Last / size; ++band) {
    const std::uint8_t* row = tiles.data() + static_cast<std::ptrdiff_t>(band) * columns;
    const int first = std::max(band * size, rows.First);
    const int last = std::min({band * size + size - 1, rows.Last, height - 1});
    for (int tile = 0; tile < columns;) {
      if (row[tile] == 0) {
        ++tile;
        continue;
      }
      const int from = tile;
      while (tile < columns && row[tile] != 0) ++tile;
      UploadPictureRect(from * size, std::min(tile * size, width), first, last);
    }
  }
}

void TSceneView::UploadPictureRows(int first, int last) {
  UploadPictureRect(0, Shown().Image().width(), first, last);
}

void TSceneView::UploadPictureRect(int left, int right, int first, int last) {
  const QImage& image = Shown().Image();
  const int width = image.width();
  const auto upload = [&](int x, int y, int columns, int rows) {
    if (columns <= 0 || rows <= 0) return;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, x);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, columns, rows, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    image.constScanLine(y));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  };
  const int top = FOverlayFirstRow, bottom = FOverlayLastRow;
  // Beneath an overlay that stays, the texture keeps the overlay: only the picture beside it.
  const bool around = FOverlayChange != TOverlayChange::Moved && !FOverlay.isNull() &&
                      top <= bottom && first <= bottom && last >= top;
  if (!around || right <= FOverlayFirstColumn || left > FOverlayLastColumn) {
    upload(left, first, right - left, last - first + 1);
    return;
  }
  upload(left, first, right - left, top - first);
  upload(left, bottom + 1, right - left, last - bottom);
  const int from = std::max(first, top), to = std::min(last, bottom);
  upload(left, from, FOverlayFirstColumn - left, to - from + 1);
  const int beside = std::max(left, FOverlayLastColumn + 1);
  upload(beside, from, right - beside, to - from + 1);
}

void TSceneView::UploadOverlayRows(int first, int last) {
  const int width = Shown().Image().width();
  const int left = std::max(FOverlayAt.x(), 0);
  const int right = std::min(FOverlayAt.x() + FOverlay.width(), width);
  if (left >= right) return;
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(FOverlay.bytesPerLine() / 4));
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, left - FOverlayAt.x());
  glPixelStorei(GL_UNPACK_SKIP_ROWS, first - FOverlayAt.y());
  glTexSubImage2D(GL_TEXTURE_2D, 0, left, first, right - left, last - first + 1, GL_BGRA,
                  GL_UNSIGNED_INT_8_8_8_8_REV, FOverlay.constBits());
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

void TSceneView::UploadPicture() {
  TTablePicture& picture = Shown();
  const QImage& image = picture.Image();
  const int width = image.width(), height = image.height();
  glBindTexture(GL_TEXTURE_2D, FTexture);
  // RGB32 rows are whole 32-bit words, tightly packed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  // QRgb is 0xAARRGGBB in a 32-bit word, which is what BGRA with the reversed 8-8-8-8 packing
  // reads on any byte order. Texture row k is image row k (the top row first).
  if (width != FTextureWidth || height != FTextureHeight) {
    // Unsized: the driver keeps the texels in the layout they come in where it can, so that an
    // upload is a copy rather than a conversion of every pixel (8 bits a channel either way).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 image.constBits());
    FTextureWidth = width;
    FTextureHeight = height;
    AttachPresentFramebuffer();
    FOverlayChange = TOverlayChange::Moved;  // the texture's overlay went with its old content
  } else if (FUploaded != &picture) {
    UploadPictureRows(0, height - 1);
  } else {
    UploadChangedTiles(picture);
  }
  FUploaded = &picture;
  picture.MarkUploaded();
}

void TSceneView::AttachPresentFramebuffer() {
  FBlitReady = false;
  if (FPresentFramebuffer == 0) return;
  QOpenGLFunctions& gl = *FWindow->context()->functions();
  gl.glBindFramebuffer(GL_FRAMEBUFFER, FPresentFramebuffer);
  gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FTexture, 0);
  const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl.glBindFramebuffer(GL_FRAMEBUFFER, FWindow->defaultFramebufferObject());
  // A blit cannot write to a multisampled window.
  GLint sampleBuffers = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  FBlitReady = complete && sampleBuffers == 0;
}

void TSceneView::PresentPicture() {
  FPresentedByBlit = false;
  if (!FBlitReady || !FBlitAllowed) {
    DrawPictureQuad();
    return;
  }
  // A copy of the texture onto the scene's place, texel for pixel, flipped so that its first
  // row (the picture's top) lands on the place's top row: a software renderer moves the rows
  // as they are instead of shading a quad over every pixel.
  QOpenGLExtraFunctions& gl = *FWindow->context()->extraFunctions();
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, FPresentFramebuffer);
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FWindow->defaultFramebufferObject());
  glDisable(GL_SCISSOR_TEST);
  const QRect place = DevicePlace();
  const int left = place.x(), top = FWindowHeight - place.y();
  gl.glBlitFramebuffer(0, 0, FTextureWidth, FTextureHeight, left, top, left + FTextureWidth,
                       top - FTextureHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, FWindow->defaultFramebufferObject());
  // A driver that refuses this blit gets the quad, now and from now on.
  if (glGetError() != GL_NO_ERROR) {
    FBlitReady = false;
    DrawPictureQuad();
    return;
  }
  FPresentedByBlit = true;
}

void TSceneView::DrawPictureQuad() const {
  // The quad covers the viewport, the window, exactly: each fragment's centre samples its
  // texel's centre.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(1, 1);
  glTexCoord2f(0, 0);
  glVertex2f(-1, 1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

void TSceneView::DrawMarks() {
  if (FMarks.Pixels.empty() || FMarksTexture == 0) return;
  const QImage& image = Shown().Image();
  if (FMarksDirty || FMarksCanvas != image.size() || FMarksBox.isEmpty()) return;
  // The layer's texels over the picture, pixel for pixel (image coordinates, the top row
  // first), within the marks' box; only the marks' texels pass the alpha test, unblended, so
  // each shows its colour exactly.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, image.width(), image.height(), 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBindTexture(GL_TEXTURE_2D, FMarksTexture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  // The bands reach past the box, where the texture's edge would repeat: not drawn there.
  glEnable(GL_SCISSOR_TEST);
  const QRect place = DevicePlace();
  glScissor(place.x() + FMarksBox.left(),
            FWindowHeight - place.y() - FMarksBox.top() - FMarksBox.height(), FMarksBox.width(),
            FMarksBox.height());
  const double width = FMarksBox.width(), height = FMarksBox.height();
  const auto vertex = [&](QPointF at) {
    glTexCoord2d(at.x() / FMarksTextureWidth, at.y() / FMarksTextureHeight);
    glVertex2d(at.x(), at.y());
  };
  glBegin(GL_QUADS);
  if (FMarks.Along.empty()) {
    vertex(FMarksBox.topLeft());
    vertex(QPointF(FMarksBox.left() + width, FMarksBox.top()));
    vertex(QPointF(FMarksBox.left() + width, FMarksBox.top() + height));
    vertex(QPointF(FMarksBox.left(), FMarksBox.top() + height));
  } else {
    // A band around each segment, wide enough to hold every centre of its marks' pixels.
    const double half = FMarks.Size + 1.5;
    for (const QLineF& line : FMarks.Along) {
      const double length = line.length();
      const QPointF along = length > 0 ? (line.p2() - line.p1()) / length : QPointF(1, 0);
      const QPointF across(-along.y(), along.x());
      const QPointF from = line.p1() - along * half, to = line.p2() + along * half;
      vertex(from - across * half);
      vertex(to - across * half);
      vertex(to + across * half);
      vertex(from + across * half);
    }
  }
  glEnd();
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, FTexture);
}

void TSceneView::UploadMarks(int width, int height) {
  // The marks' box, clipped as Picture() clips them.
  int left = width, top = height, right = 0, bottom = 0;
  for (const TMark& mark : FMarks.Pixels) {
    if (!MarkInside(mark, width, height)) continue;
    left = std::min(left, mark.X);
    top = std::min(top, mark.Y);
    right = std::max(right, mark.X + FMarks.Size);
    bottom = std::max(bottom, mark.Y + FMarks.Size);
  }
  FMarksBox = left < right && top < bottom ? QRect(left, top, right - left, bottom - top) : QRect();
  FMarksCanvas = QSize(width, height);
  FMarksDirty = false;
  if (FMarksBox.isEmpty()) return;
  // Transparent but for the marks, a later one over an earlier.
  QImage layer(FMarksBox.size(), QImage::Format_ARGB32);
  if (layer.isNull()) throw std::bad_alloc();
  layer.fill(0u);
  for (const TMark& mark : FMarks.Pixels) {
    if (!MarkInside(mark, width, height)) continue;
    for (int y = mark.Y; y < mark.Y + FMarks.Size; ++y) {
      std::fill_n(reinterpret_cast<QRgb*>(layer.scanLine(y - top)) + (mark.X - left), FMarks.Size,
                  mark.Colour | 0xFF000000u);
    }
  }
  glBindTexture(GL_TEXTURE_2D, FMarksTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  // The texture has the picture's size, made once for it: each change uploads the box alone.
  // What lies outside the box is never drawn (see DrawMarks).
  if (width != FMarksTextureWidth || height != FMarksTextureHeight) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 nullptr);
    FMarksTextureWidth = width;
    FMarksTextureHeight = height;
  }
  glTexSubImage2D(GL_TEXTURE_2D, 0, left, top, layer.width(), layer.height(), GL_BGRA,
                  GL_UNSIGNED_INT_8_8_8_8_REV, layer.constBits());
  glBindTexture(GL_TEXTURE_2D, FTexture);
}
