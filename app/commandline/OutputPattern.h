#pragma once
// The name -o gives as a pattern: strftime fields of the capture's time
// (%Y-%m-%d_%H-%M-%S), %n a counter that takes the first number whose file
// does not exist yet, %% a percent sign, and ~ at the start the home
// folder. A name without fields is taken as it stands.

#include <ctime>
#include <string>

class TOutputPattern {
 public:
  // ECommandLineError for a field that is not one.
  explicit TOutputPattern(std::string pattern);
  bool HasCounter() const { return FHasCounter; }
  // The name at time with the counter at n.
  std::string NameFor(const std::tm& time, unsigned n) const;

 private:
  std::string FPattern;
  bool FHasCounter = false;
};

// The file the capture is written to: the pattern's name at time. With %n
// the file is created empty under the first free number, in one step, so a
// second capture in the same second takes the next number. ECaptureError
// when the folder does not exist or no number is free.
std::string ReserveOutputFile(const TOutputPattern& pattern, const std::tm& time);
