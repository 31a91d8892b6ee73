#include <filesystem>

#include "tests/resources/VersionQuery.h"

std::string resources_test::SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }
