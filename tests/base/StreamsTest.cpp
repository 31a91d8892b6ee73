#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"

namespace {

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("ostrane-") + std::to_string(getpid()) + name))
      .string();
}

TEST(MemoryStream, ReadsWhatWasWrittenAndStopsAtTheEnd) {
  TMemoryStream stream;
  stream.WriteBuffer("abcdef", 6);
  EXPECT_EQ(stream.Size(), 6);
  stream.SetPosition(4);
  char out[8] = {};
  EXPECT_EQ(stream.Read(out, 8), 2);
  EXPECT_STREQ(out, "ef");
  EXPECT_EQ(stream.Read(out, 8), 0);
  stream.SetPosition(5);
  EXPECT_THROW(stream.ReadBuffer(out, 2), EReadError);
}

TEST(MemoryStream, WritingPastTheEndGrowsWithZeros) {
  TMemoryStream stream;
  stream.Seek(3, TSeekOrigin::soBeginning);
  stream.WriteBuffer("x", 1);
  ASSERT_EQ(stream.Bytes().size(), 4u);
  EXPECT_EQ(stream.Bytes()[0], 0);
  EXPECT_EQ(stream.Bytes()[3], 'x');
}

TEST(FileStream, MissingFileFailsWithOpenError) {
  try {
    TFileStream stream("/nonexistent/dir/file.png", fmOpenRead | fmShareDenyWrite);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find("/nonexistent/dir/file.png"), std::string::npos);
  }
}

TEST(FileStream, CreateFailureNamesTheFile) {
  try {
    TFileStream stream("/nonexistent/dir/out.png", fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file /nonexistent/dir/out.png");
    EXPECT_TRUE(e.Is<EFileStreamError>());
    EXPECT_FALSE(e.Is<EFOpenError>());
  }
}

TEST(FileStream, RoundTripAndShareDenyWrite) {
  std::string path = TempPath("-stream.bin");
  {
    TFileStream out(path, fmCreate);
    out.WriteBuffer("hello", 5);
  }
  {
    TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
    TFileStream secondReader(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_THROW(TFileStream(path, fmOpenWrite | fmShareExclusive), EFOpenError);
    char out[5];
    reader.ReadBuffer(out, 5);
    EXPECT_EQ(std::string(out, 5), "hello");
    EXPECT_EQ(reader.Size(), 5);
  }
  std::remove(path.c_str());
}

// Whether a second open succeeds while a first handle is held.
TEST(FileStream, ShareModesRefuseWhatTheFirstUserDenies) {
  struct TCase {
    uint16_t First, Second;
    bool SecondOpens;
  } cases[] = {
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyWrite, false},
      {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareExclusive, false},
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyWrite, false},
      {fmOpenRead | fmShareDenyNone, fmOpenWrite | fmShareDenyNone, true},
      {fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareDenyWrite, false},
  };
  std::string path = TempPath("-share.bin");
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.First << " then " << c.Second);
    { TFileStream(path, fmCreate).WriteBuffer("x", 1); }
    TFileStream first(path, c.First);
    if (c.SecondOpens)
      EXPECT_NO_THROW(TFileStream(path, c.Second));
    else
      EXPECT_THROW(TFileStream(path, c.Second), EFOpenError);
  }
  std::remove(path.c_str());
}

TEST(FileStream, CreateOverAFileBeingReadFailsAndKeepsItsContent) {
  std::string path = TempPath("-create.bin");
  { TFileStream(path, fmCreate).WriteBuffer("hello", 5); }
  {
    TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError);
    EXPECT_EQ(reader.Size(), 5);
  }
  TFileStream again(path, fmCreate);
  EXPECT_EQ(again.Size(), 0);
  std::remove(path.c_str());
}

}  // namespace
