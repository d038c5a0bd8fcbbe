#pragma once

// --coverage-map on the command line, on Qt's offscreen platform with no window: the map of the
// run's start (--start, a run file's, else the one the first "New Simulation" would draw) and
// length (--steps), computed on a pool of --threads threads, or the part of it --map-shard
// names, or the map put together from shard tables (--coverage-map-from); then written through
// one TOutputBatch, so that a failure or a termination signal leaves an old file as it was.
//
// Returns the exit status: 0 when the map was written; 2 when shard tables could not be read or
// do not make one whole map (one line on stderr; nothing written); 1 when the file could not be
// written; 128 + n after signal n ("interrupted"). A progress line on a terminal.

struct TCommandLine;

int WriteCoverageMapOutputs(const TCommandLine& options, const char* programPath);
