#include "platform/resources/ElfSections.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/base/Memory.h"

namespace {

// ELF identification and section header fields (System V ABI, ch. 4).
constexpr uint8_t ElfClass32 = 1, ElfClass64 = 2;
constexpr uint8_t ElfDataLsb = 1, ElfDataMsb = 2;
constexpr uint32_t SectionNoBits = 8;
constexpr uint16_t SectionIndexExtended = 0xFFFF;
constexpr uint64_t MaxSectionHeaderBytes = uint64_t{16} << 20;

// A source of bytes by offset: a file descriptor or a memory image.
class TElfSource {
 public:
  virtual ~TElfSource() = default;
  virtual uint64_t Size() const = 0;
  // Exactly count bytes at offset, or false.
  virtual bool ReadAt(uint64_t offset, void* out, uint64_t count) const = 0;
};

class TFdSource : public TElfSource {
 public:
  explicit TFdSource(const std::string& path) : FFd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    if (FFd >= 0 && fstat(FFd, &info) == 0 && S_ISREG(info.st_mode)) FSize = static_cast<uint64_t>(info.st_size);
  }
  ~TFdSource() override {
    if (FFd >= 0) close(FFd);
  }
  TFdSource(const TFdSource&) = delete;
  TFdSource& operator=(const TFdSource&) = delete;
  uint64_t Size() const override { return FSize; }
  bool ReadAt(uint64_t offset, void* out, uint64_t count) const override {
    if (offset > FSize || count > FSize - offset) return false;
    auto* dest = static_cast<uint8_t*>(out);
    while (count > 0) {
      ssize_t got = pread(FFd, dest, count, static_cast<off_t>(offset));
      if (got <= 0) return false;
      dest += got;
      offset += static_cast<uint64_t>(got);
      count -= static_cast<uint64_t>(got);
    }
    return true;
  }

 private:
  int FFd;
  uint64_t FSize = 0;
};

class TMemorySource : public TElfSource {
 public:
  explicit TMemorySource(const std::vector<uint8_t>& bytes) : FBytes(bytes) {}
  uint64_t Size() const override { return FBytes.size(); }
  bool ReadAt(uint64_t offset, void* out, uint64_t count) const override {
    if (offset > FBytes.size() || count > FBytes.size() - offset) return false;
    if (count) std::memcpy(out, FBytes.data() + offset, count);
    return true;
  }

 private:
  const std::vector<uint8_t>& FBytes;
};

// Field decoding in the file's byte order.
class TElfLayout {
 public:
  TElfLayout(bool is64, bool msb) : FIs64(is64), FMsb(msb) {}
  bool Is64() const { return FIs64; }
  uint64_t Read(const uint8_t* p, int bytes) const {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | p[FMsb ? i : bytes - 1 - i];
    return value;
  }
  uint64_t Word(const uint8_t* p) const { return Read(p, FIs64 ? 8 : 4); }
  uint64_t HeaderBytes() const { return FIs64 ? 64 : 52; }
  uint64_t SectionHeaderBytes() const { return FIs64 ? 64 : 40; }

 private:
  bool FIs64;
  bool FMsb;
};

struct TSection {
  uint32_t NameOffset = 0;
  uint32_t Type = 0;
  uint64_t Offset = 0;
  uint64_t Size = 0;
  uint32_t Link = 0;
};

TSection DecodeSection(const TElfLayout& elf, const uint8_t* p) {
  TSection s;
  s.NameOffset = static_cast<uint32_t>(elf.Read(p, 4));
  s.Type = static_cast<uint32_t>(elf.Read(p + 4, 4));
  if (elf.Is64()) {
    s.Offset = elf.Read(p + 24, 8);
    s.Size = elf.Read(p + 32, 8);
    s.Link = static_cast<uint32_t>(elf.Read(p + 40, 4));
  } else {
    s.Offset = elf.Read(p + 16, 4);
    s.Size = elf.Read(p + 20, 4);
    s.Link = static_cast<uint32_t>(elf.Read(p + 24, 4));
  }
  return s;
}

// The section's bytes when they lie inside the file and are not too large.
std::optional<std::vector<uint8_t>> SectionBytes(const TElfSource& source, const TSection& section) {
  if (section.Type == SectionNoBits || section.Size > MaxElfSectionBytes) return std::nullopt;
  if (section.Offset > source.Size() || section.Size > source.Size() - section.Offset) return std::nullopt;
  std::vector<uint8_t> bytes(CheckedSize({section.Size}));
  if (!source.ReadAt(section.Offset, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

class TElfFile {
 public:
  explicit TElfFile(const TElfSource& source) : FSource(source) {}

  std::optional<std::vector<uint8_t>> FindSection(std::string_view name) {
    if (!ReadHeaders()) return std::nullopt;
    auto names = SectionBytes(FSource, Section(FNamesIndex));
    if (!names) return std::nullopt;
    for (uint64_t i = 0; i < FCount; ++i) {
      TSection s = Section(i);
      if (NameAt(*names, s.NameOffset) == name) return SectionBytes(FSource, s);
    }
    return std::nullopt;
  }

 private:
  bool ReadHeaders() {
    uint8_t ident[16];
    if (!FSource.ReadAt(0, ident, sizeof ident) || std::memcmp(ident,
                                                               "\x7F"
                                                               "ELF",
                                                               4) != 0)
      return false;
    if ((ident[4] != ElfClass32 && ident[4] != ElfClass64) || (ident[5] != ElfDataLsb && ident[5] != ElfDataMsb))
      return false;
    FElf = TElfLayout(ident[4] == ElfClass64, ident[5] == ElfDataMsb);
    uint8_t header[64];
    if (!FSource.ReadAt(0, header, FElf.HeaderBytes())) return false;
    // e_shoff, e_shentsize, e_shnum and e_shstrndx.
    const bool is64 = FElf.Is64();
    uint64_t tableOffset = FElf.Word(header + (is64 ? 40 : 32));
    FEntryBytes = FElf.Read(header + (is64 ? 58 : 46), 2);
    FCount = FElf.Read(header + (is64 ? 60 : 48), 2);
    FNamesIndex = FElf.Read(header + (is64 ? 62 : 50), 2);
    return ReadTable(tableOffset);
  }

  // The section header table, with the counts that overflow the header
  // kept in the first entry.
  bool ReadTable(uint64_t offset) {
    if (offset == 0 || FEntryBytes < FElf.SectionHeaderBytes()) return false;
    uint8_t first[64];
    if (!FSource.ReadAt(offset, first, FElf.SectionHeaderBytes())) return false;
    TSection zero = DecodeSection(FElf, first);
    if (FCount == 0) FCount = zero.Size;
    if (FNamesIndex == SectionIndexExtended) FNamesIndex = zero.Link;
    if (FCount == 0 || FNamesIndex >= FCount) return false;
    if (FCount > MaxSectionHeaderBytes / FEntryBytes) return false;
    FTable.resize(CheckedSize({FCount, FEntryBytes}));
    return FSource.ReadAt(offset, FTable.data(), FTable.size());
  }

  TSection Section(uint64_t index) const { return DecodeSection(FElf, FTable.data() + index * FEntryBytes); }

  static std::string_view NameAt(const std::vector<uint8_t>& names, uint32_t offset) {
    if (offset >= names.size()) return {};
    const char* start = reinterpret_cast<const char*>(names.data()) + offset;
    const void* end = std::memchr(start, 0, names.size() - offset);
    if (!end) return {};
    return std::string_view(start, static_cast<const char*>(end) - start);
  }

  const TElfSource& FSource;
  TElfLayout FElf{true, false};
  uint64_t FEntryBytes = 0;
  uint64_t FCount = 0;
  uint64_t FNamesIndex = 0;
  std::vector<uint8_t> FTable;
};

}  // namespace

std::optional<std::vector<uint8_t>> ReadElfSection(const std::string& path, std::string_view sectionName) {
  TFdSource source(path);
  if (source.Size() == 0) return std::nullopt;
  return TElfFile(source).FindSection(sectionName);
}

std::optional<std::vector<uint8_t>> ReadElfSectionFromBytes(const std::vector<uint8_t>& image,
                                                            std::string_view sectionName) {
  TMemorySource source(image);
  return TElfFile(source).FindSection(sectionName);
}
