#pragma once
// The test data the project carries: tests/data/pngsuite and
// tests/data/bmpsuite, as seen from the project root, where every test
// runs. A missing folder fails the tests that read it, with a message that
// names it; none passes with nothing checked.

#include <filesystem>
#include <string>
#include <vector>

enum class TTestSuite { Png, Bmp };

// The folder, ending in '/'; std::runtime_error when it is missing.
std::string SuiteFolder(TTestSuite suite);
// A file of the folder (which must be there).
std::string SuiteFile(TTestSuite suite, const std::string& name);
inline std::string PngSuiteFile(const std::string& name) { return SuiteFile(TTestSuite::Png, name); }
inline std::string BmpSuiteFile(const std::string& name) { return SuiteFile(TTestSuite::Bmp, name); }
// The names (not paths) of the files with the extension in the folder or
// one of its subfolders, sorted, read when the test program starts. Without
// the folder, or with no such file in it, the list holds one name,
// MissingSuiteFile, so that tests made from it run and fail through
// SuiteFolder or SuiteFile instead of not existing. Parameterised suites
// made from this list run as one CTest test each (DATA_SUITES of
// ostrane_test), so the cases are the files there when the tests run.
std::vector<std::string> SuiteFileNames(TTestSuite suite, const std::string& extension,
                                        const std::string& subfolder = "");
inline const std::string MissingSuiteFile = "missing.png";

// Every byte of a file the test wrote or was given; empty when it cannot be
// read.
std::string FileContents(const std::filesystem::path& path);
