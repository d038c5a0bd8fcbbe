#pragma once

// How the window shows a run, apart from the run itself: one plain value that the window
// keeps, hands to whatever draws (the screen and every export), and derives every picture
// from (see SceneState). The model knows nothing of it.

struct TViewOptions {
  // The growing trace of every point revealed; off, the single newest point.
  bool Trace = true;
  // The visit density of every point revealed in place of the white marks.
  bool Density = false;
  // The coverage plot over the table's top right corner.
  bool Plot = false;
  // The table drawn as a square, whole and centred above the panel, instead of stretched with
  // the window.
  bool Square = false;
  // A ring around the newest point shown and a mark on the run's first point.
  bool MarkBall = false;
  // The light theme, for a projector or paper: a light table, the trace and the texts dark, the
  // density's colours that read on white. Off, the dark theme.
  bool Light = false;
  // While a replay runs, the readout (and the plot with it) is renewed every this many ticks
  // (about four times a second at 30 ms a tick: nobody reads a number that changes 33 times a
  // second), and at once after a command and at the replay's end.
  int ReadoutEveryTicks = 8;

  // Whether a picture shows every point up to the newest: the trace, or the density view,
  // which counts all of them whatever the trace says.
  bool AllPointsUpToNewest() const { return Trace || Density; }

  friend bool operator==(const TViewOptions&, const TViewOptions&) = default;
};
