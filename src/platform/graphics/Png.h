#pragma once
// PNG files of surfaces: 8-bit RGB out, any PNG in, and the comparison golden-image tests use.
// Failures throw std::runtime_error naming the file and the reason.
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Surface.h"

void WritePng(const std::string& Path, const TSurface& Surface);
// Only the part of Rect inside the surface; an empty part is an error (PNG has no empty image).
void WritePng(const std::string& Path, const TSurface& Surface, const TRect& Rect);
// Alpha, if the file has any, is dropped, not composited.
TSurface ReadPng(const std::string& Path);

struct TSurfaceDifference
{
    int Count = 0;              // pixels that differ by more than the tolerance in some channel
    TPoint First{-1, -1};       // the first of them in reading order, (-1, -1) when none
    TPixel Expected = 0;        // the two pixels at First (0 where a surface has no pixel there)
    TPixel Actual = 0;
    bool SizesDiffer = false;   // pixels outside either surface count as differing
};
TSurfaceDifference CompareSurfaces(const TSurface& Expected, const TSurface& Actual, int Tolerance = 0);
