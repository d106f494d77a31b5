#pragma once
// The index model: the body mass index and the ideal weight, computed by a fixed sequence of
// 80-bit extended operations, and the four weight classes with what the window shows for each.
// Pure functions and constant tables; the standard library alone.
#include <cstdint>
#include <string_view>

#include "platform/graphics/Color.h"

// Height in cm (150..210), weight in kg (40..160); the index rounded, exact halves to even.
std::int32_t CalcIndex(std::int16_t height, std::int16_t weight);
// Height in cm, target index (20..25); the weight at which that height has that index.
std::int32_t CalcIdealWeight(std::int32_t height, std::int32_t targetIndex);

enum TWeightClass { wcUnder, wcNormal, wcMildOver, wcMarkedOver };

TWeightClass ClassifyIndex(std::int32_t index);

// Gauge fill colour per class, indexed by the class's number.
extern const TColor ClassColors[4];
// Colour of the index number drawn on the gauge: black on the yellow fill, white elsewhere.
TColor ClassNumberColor(TWeightClass weightClass);
// Status-bar text per class, single-byte Windows-1252 ("Lievä" carries the byte 0xE4).
extern const std::string_view ClassTexts[4];

// The same two calculations by integer arithmetic that reproduces the extended format bit for
// bit, for machines whose long double is not the x87 format (and to check the hardware path).
std::int32_t CalcIndexSoft(std::int16_t height, std::int16_t weight);
std::int32_t CalcIdealWeightSoft(std::int32_t height, std::int32_t targetIndex);
