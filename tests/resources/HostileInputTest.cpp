// Malformed and hostile bytes at every level (ELF headers, resource stream,
// version block, icon data) must read as "nothing there", never out of
// bounds; the sanitizer build checks the "never".

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/resources/ElfSections.h"
#include "platform/resources/Icons.h"
#include "platform/resources/ResourceFile.h"
#include "tests/resources/ResourceTestSupport.h"

using namespace resources_test;

namespace {

const TElfLayoutCase Elf64{"elf64-lsb", true, false};

TBytes SampleResources() { return ResourceStream(ostrane_resgen::BuildVersionBlock(SampleVersion())); }

TEST(HostileElf, DamagedHeadersFindNoSection) {
  const TElfImage image = BuildElf(Elf64, {{".rsrc", SampleResources()}});
  ASSERT_TRUE(ReadElfSectionFromBytes(image.Bytes, ".rsrc"));
  const uint64_t table = image.TableOffset, entry = image.EntryBytes, rsrc = table + 2 * entry;
  struct TCase {
    const char* Name;
    std::function<void(TBytes&)> Damage;
  } cases[] = {
      {"bad magic", [](TBytes& b) { b[1] = 'X'; }},
      {"bad class", [](TBytes& b) { b[4] = 9; }},
      {"bad byte order", [](TBytes& b) { b[5] = 0; }},
      {"table offset past the end", [](TBytes& b) { PutN(b, 40, b.size() + 1, 8, false); }},
      {"table offset zero", [](TBytes& b) { PutN(b, 40, 0, 8, false); }},
      {"table offset wraps", [](TBytes& b) { PutN(b, 40, ~uint64_t{0} - 8, 8, false); }},
      {"entry size too small", [](TBytes& b) { PutN(b, 58, 12, 2, false); }},
      {"more entries than the file holds", [](TBytes& b) { PutN(b, 60, 0xFFF0, 2, false); }},
      {"name table index out of range", [](TBytes& b) { PutN(b, 62, 3, 2, false); }},
      {"extended count huge",
       [=](TBytes& b) {
         PutN(b, 60, 0, 2, false);
         PutN(b, table + 32, uint64_t{1} << 40, 8, false);
       }},
      {"extended name index out of range",
       [=](TBytes& b) {
         PutN(b, 62, 0xFFFF, 2, false);
         PutN(b, table + 40, 77, 4, false);
       }},
      {"section name past its table", [=](TBytes& b) { PutN(b, rsrc, 100000, 4, false); }},
      {"section data past the end", [=](TBytes& b) { PutN(b, rsrc + 24, b.size() - 4, 8, false); }},
      {"section size past the end", [=](TBytes& b) { PutN(b, rsrc + 32, b.size(), 8, false); }},
      {"section size wraps", [=](TBytes& b) { PutN(b, rsrc + 32, ~uint64_t{0}, 8, false); }},
      {"section without file data", [=](TBytes& b) { PutN(b, rsrc + 4, 8, 4, false); }},
      {"name table without terminator",
       [=](TBytes& b) {
         PutN(b, table + entry + 32, 6, 8, false);  // ".shstr" only
         PutN(b, rsrc, 1, 4, false);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes damaged = image.Bytes;
    c.Damage(damaged);
    EXPECT_FALSE(ReadElfSectionFromBytes(damaged, ".rsrc"));
  }
}

TEST(HostileElf, EveryTruncationFindsNoSection) {
  const TBytes image = BuildElf(Elf64, {{".rsrc", SampleResources()}}).Bytes;
  for (size_t size = 0; size < image.size(); ++size) {
    const TBytes prefix(image.begin(), image.begin() + size);
    EXPECT_FALSE(ReadElfSectionFromBytes(prefix, ".rsrc")) << size;
  }
}

TEST(HostileResources, DamagedStreamsFindNoResource) {
  const TBytes good = SampleResources();
  const size_t second = 32;  // the version entry follows the empty entry
  struct TCase {
    const char* Name;
    std::function<void(TBytes&)> Damage;
  } cases[] = {
      {"header size below the minimum", [&](TBytes& b) { PutN(b, second + 4, 8, 4, false); }},
      {"header size past the end", [&](TBytes& b) { PutN(b, second + 4, 0xFFFFFFF0, 4, false); }},
      {"data size past the end", [&](TBytes& b) { PutN(b, second, 0xFFFFFFF0, 4, false); }},
      {"type name without terminator",
       [&](TBytes& b) {
         for (size_t i = second + 8; i < second + 32; ++i) b[i] = 'A';
       }},
      {"truncated in the data", [&](TBytes& b) { b.erase(b.end() - 8, b.end()); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes damaged = good;
    c.Damage(damaged);
    EXPECT_TRUE(FindResourceData(damaged, TResourceId::Of(RT_VERSION), {}, true).empty());
  }
}

TEST(HostileVersionBlock, DamagedNodesAnswerNothing) {
  const TBytes block = ostrane_resgen::BuildVersionBlock(SampleVersion());
  TTempDir dir;
  struct TCase {
    const char* Name;
    std::function<void(TBytes&)> Damage;
  } cases[] = {
      {"root longer than the resource", [](TBytes& b) { PutN(b, 0, b.size() + 2, 2, false); }},
      {"root shorter than a header", [](TBytes& b) { PutN(b, 0, 4, 2, false); }},
      // StringFileInfo follows the 52-byte fixed part at offset 92.
      {"child of zero length", [](TBytes& b) { PutN(b, 92, 0, 2, false); }},
      {"child past its parent", [](TBytes& b) { PutN(b, 92, 0xFFF0, 2, false); }},
      {"fixed part past the root", [](TBytes& b) { PutN(b, 2, 0xFFF0, 2, false); }},
      {"key without terminator",
       [](TBytes& b) {
         for (size_t i = 98; i < b.size(); i += 2) b[i] = 'A', b[i + 1] = 0;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes damaged = block;
    c.Damage(damaged);
    const std::string path = dir.Write("damaged", ElfWithResources(ResourceStream(damaged)));
    EXPECT_EQ(QueryString(path, "StringFileInfo\\040904E4\\ProductName"), std::nullopt);
  }
}

// Random damage to the resource bytes: whatever the answers, every read
// stays inside the buffers (checked by the sanitizer build).
TEST(HostileVersionBlock, RandomDamageStaysInBounds) {
  const TBytes block = ostrane_resgen::BuildVersionBlock(SampleVersion());
  TTempDir dir;
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    TBytes damaged = block;
    for (int k = 0; k < 1 + round % 8; ++k) damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
    const std::string path = dir.Write("random", ElfWithResources(ResourceStream(damaged)));
    for (const char* key : {"ProductName", "FileVersion", "OriginalFilename"}) {
      auto value = QueryString(path, std::string("StringFileInfo\\040904E4\\") + key);
      if (value) {
        EXPECT_LE(value->size(), block.size() * 3 / 2);
      }
    }
    QueryString(path, "\\");
    QueryString(path, "\\VarFileInfo\\Translation");
  }
}

}  // namespace
