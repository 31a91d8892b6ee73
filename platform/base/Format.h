#pragma once
// Message formatting in the platform's style: each %s, %d or %x in the
// pattern takes the next argument in turn; %% is a percent sign.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class TFormatArg {
 public:
  TFormatArg(std::string_view text) : FText(text) {}
  TFormatArg(const std::string& text) : FText(text) {}
  TFormatArg(const char* text) : FText(text ? text : "") {}
  TFormatArg(int value) : FText(std::to_string(value)), FNumber(value), FIsNumber(true) {}
  TFormatArg(long value) : FText(std::to_string(value)), FNumber(value), FIsNumber(true) {}
  TFormatArg(long long value) : FText(std::to_string(value)), FNumber(value), FIsNumber(true) {}
  TFormatArg(unsigned value) : FText(std::to_string(value)), FNumber(value), FIsNumber(true) {}
  TFormatArg(unsigned long value) : FText(std::to_string(value)), FNumber(static_cast<long long>(value)), FIsNumber(true) {}
  TFormatArg(unsigned long long value) : FText(std::to_string(value)), FNumber(static_cast<long long>(value)), FIsNumber(true) {}
  const std::string& Text() const { return FText; }
  long long Number() const { return FNumber; }
  bool IsNumber() const { return FIsNumber; }

 private:
  std::string FText;
  long long FNumber = 0;
  bool FIsNumber = false;
};

std::string Format(std::string_view pattern, std::initializer_list<TFormatArg> args);
