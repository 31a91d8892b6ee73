#include "app/commandline/OutputPattern.h"

#include "app/commandline/CommandLineErrors.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Format.h"

namespace {

using namespace CommandLineText;

// The fields of the C library's strftime, the same on every system.
constexpr std::string_view TimeFields = "aAbBcCdDeFgGhHIjmMpRSTuUVwWxXyYzZ";
// Enough for every screen shot a person could take under one name.
constexpr unsigned MaxCounter = 1000000;

std::string TimeField(char field, const std::tm& time) {
  const char format[3] = {'%', field, 0};
  char text[128];
  size_t length = std::strftime(text, sizeof text, format, &time);
  return std::string(text, length);
}

std::string ExpandHome(const std::string& name) {
  if (name != "~" && !name.starts_with("~/")) return name;
  std::string home = HomeFolder();
  return home.empty() ? name : home + name.substr(1);
}

}  // namespace

TOutputPattern::TOutputPattern(std::string pattern) : FPattern(ExpandHome(pattern)) {
  for (size_t i = 0; i < FPattern.size(); ++i) {
    if (FPattern[i] != '%') continue;
    char field = i + 1 < FPattern.size() ? FPattern[i + 1] : 0;
    if (field == 'n')
      FHasCounter = true;
    else if (field != '%' && (!field || TimeFields.find(field) == std::string_view::npos))
      throw ECommandLineError(Format(SBadOutputField, {std::string(1, '%') + (field ? std::string(1, field) : ""),
                                                       pattern}));
    ++i;
  }
}

std::string TOutputPattern::NameFor(const std::tm& time, unsigned n) const {
  std::string name;
  for (size_t i = 0; i < FPattern.size(); ++i) {
    if (FPattern[i] != '%') {
      name += FPattern[i];
      continue;
    }
    char field = FPattern[++i];
    name += field == 'n' ? std::to_string(n) : field == '%' ? "%" : TimeField(field, time);
  }
  return name;
}

std::string ReserveOutputFile(const TOutputPattern& pattern, const std::tm& time) {
  std::string first = pattern.NameFor(time, 1);
  std::string folder = FolderOf(first);
  if (!FolderExists(folder)) throw ECaptureError(Format(SNoOutputFolder, {folder}));
  if (!pattern.HasCounter()) return first;
  for (unsigned n = 1; n <= MaxCounter; ++n) {
    std::string name = pattern.NameFor(time, n);
    if (CreateNewFile(name)) return name;
  }
  throw ECaptureError(Format(SNoFreeNumber, {first}));
}
