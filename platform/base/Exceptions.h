#pragma once
// The platform's exception family. Every failure the program reports is one
// of these (or a codec's own class derived from Exception); only the
// application's exception barrier shows them to the user.

#include <exception>
#include <string>

#include "ClassInfo.h"

class Exception : public std::exception, public TObject {
  OSTRANE_CLASS(Exception, TObject)
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

#define OSTRANE_EXCEPTION(Name, Parent) \
  class Name : public Parent {          \
    OSTRANE_CLASS(Name, Parent)         \
   public:                              \
    using Parent::Parent;               \
  };

OSTRANE_EXCEPTION(EInvalidGraphic, Exception)
OSTRANE_EXCEPTION(EInvalidGraphicOperation, Exception)
OSTRANE_EXCEPTION(EInvalidCast, Exception)
OSTRANE_EXCEPTION(EConvertError, Exception)
OSTRANE_EXCEPTION(EOutOfMemory, Exception)
OSTRANE_EXCEPTION(EOutOfResources, Exception)
OSTRANE_EXCEPTION(EInvalidOperation, Exception)
OSTRANE_EXCEPTION(EClipboardException, Exception)
OSTRANE_EXCEPTION(EStreamError, Exception)
OSTRANE_EXCEPTION(EFileStreamError, EStreamError)
OSTRANE_EXCEPTION(EFOpenError, EFileStreamError)
OSTRANE_EXCEPTION(EFCreateError, EFileStreamError)
OSTRANE_EXCEPTION(EFilerError, EStreamError)
OSTRANE_EXCEPTION(EReadError, EFilerError)
OSTRANE_EXCEPTION(EWriteError, EFilerError)

// The platform's message texts, in one place.
namespace RtlText {
inline constexpr const char* SInvalidCast = "Invalid class typecast";
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";
inline constexpr const char* SOutOfMemory = "Out of memory";
inline constexpr const char* SFOpenErrorEx = "Cannot open file \"%s\". %s";
inline constexpr const char* SFCreateError = "Cannot create file %s";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SInvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* SUnknownExtension = "Unknown picture file extension (.%s)";
inline constexpr const char* SOutOfResources = "Out of system resources";
inline constexpr const char* SNoTimers = "Not enough timers available";
inline constexpr const char* SCannotOpenClipboard = "Cannot open clipboard";
inline constexpr const char* SUnknownClipboardFormat = "Unsupported clipboard format";
inline constexpr const char* SInvalidImage = "Invalid image";
inline constexpr const char* SScanLine = "Scan line index out of range";
inline constexpr const char* SJPEGError = "JPEG error #%d";
inline constexpr const char* SInvalidIcon = "Icon image is not valid";
inline constexpr const char* SNoIconPngReader = "PNG icon images cannot be read";
inline constexpr const char* SInvalidMetafile = "Metafile is not valid";
}  // namespace RtlText

// The checked cast of the component style ("Sender as TAction"): raises
// EInvalidCast when the object is not of class T or derived from it.
template <class T, class S>
T& ClassCast(S& object) {
  if (auto* result = dynamic_cast<T*>(&object)) return *result;
  throw EInvalidCast(RtlText::SInvalidCast);
}
template <class T, class S>
T& ClassCast(S* object) {
  if (!object) throw EInvalidCast(RtlText::SInvalidCast);
  return ClassCast<T>(*object);
}
