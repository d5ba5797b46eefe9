#pragma once

// What the DEM and DTED fuzzers ask of a file table that initialised: the
// elevation at corners, centre and inner points of the first file's box is
// finite, and a refusal is an exception with code 3.

#include "ConfigFileParser/SFileIOException.h"
#include "Visualizer/Elements/SVector3.h"

#include <cmath>
#include <cstdlib>

template <typename Lookup>
void fuzzTerrainLookups(double south, double west, double north, double east, Lookup lookup)
{
    const double points[][2] = {{0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}, {0.25, 0.75}, {0.999, 0.001}};
    for (const auto &f : points) {
        SVector3 p((south + f[0] * (north - south)) / 3600.0, (west + f[1] * (east - west)) / 3600.0, 0.0);
        int index = 0;
        try {
            lookup(&p, &index);
            if (!std::isfinite(p.z))
                std::abort();
        } catch (const SFileIOException &e) {
            if (e.code() != SFileIOException::OutputWindow)
                std::abort();
        }
    }
}
