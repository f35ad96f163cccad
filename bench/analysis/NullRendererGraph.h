#pragma once
// The platform's own floor for decoding a song: a graph of the system's file source, splitter and
// decoder ending in a sample grabber that does nothing and the null renderer, run without a
// reference clock, built and torn down once per song as the analysis stage must.

#include <string>

struct NullRendererTimes {
    double build = 0;  // seconds building and tearing down the graphs
    double run = 0;    // seconds from Run to the end of the stream
    int completed = 0;
};

// Decodes the file `songs` times; false when a graph could not be built or did not complete.
bool DecodeWithNullRenderer(const std::wstring& path, int songs, NullRendererTimes* times);
