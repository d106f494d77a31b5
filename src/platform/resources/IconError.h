#pragma once
// The one error type of the icon codecs. The bytes they read may come from anywhere, so every
// flaw is reported with what was wrong and where, never by reading out of bounds.
#include <stdexcept>
#include <string>

class EIconError : public std::runtime_error
{
public:
    explicit EIconError(const std::string& Message) : std::runtime_error(Message) {}
};
