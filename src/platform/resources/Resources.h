#pragma once
// Resources compiled into the program: named byte blocks (the form description TMAINFORM, the
// icon MAINICON). CMake's tuvelka_embed_resources() turns files into a source of the program
// that registers them; FindResource looks them up by name.
#include <optional>
#include <string_view>

// The bytes of a resource, or nothing when no resource of that name was compiled in.
std::optional<std::string_view> FindResource(std::string_view Name);
