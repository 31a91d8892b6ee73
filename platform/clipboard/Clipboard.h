#pragma once
// The system clipboard: images in and out (CF_BITMAP, offered to other
// programs as image/png and image/bmp) and plain text.

#include <chrono>
#include <functional>
#include <string>

#include "platform/graphics/Graphic.h"

inline constexpr TClipboardFormat CF_TEXT = 1;

class TClipboard : public TPersistent {
  OSTRANE_CLASS(TClipboard, TPersistent)
 public:
  // CF_BITMAP: the clipboard holds an image in a format we read (a
  // registered image type, image/bmp or image/jpeg); CF_TEXT: it holds
  // plain text. Answered from what the owner said when it took the
  // clipboard, never by asking it now.
  bool HasFormat(TClipboardFormat format) const;
  // A graphic goes on the clipboard as an image, replacing its contents: a
  // copy is kept and offered at once in every registered image type and as
  // image/bmp, each made in a worker thread (the first type at once, the
  // others when first asked for).
  void CopyFrom(const TPersistent* source) override;
  void Assign(const TPersistent& source) { CopyFrom(&source); }
  // The clipboard's image into a bitmap (or a picture): the first
  // registered image type offered, else image/bmp, else image/jpeg, fetched
  // and decoded with the event loop running (input held back meanwhile).
  // EClipboardException: "Unsupported clipboard format" when there is no
  // image; a message naming the owner's fault when it sends nothing for 2 s,
  // refuses, or sends too much. Empty data or an image without size leaves
  // the destination as it was.
  void CopyInto(TPersistent& dest) const override;

  std::string AsText() const;
  void SetAsText(const std::string& text);
  void Clear();
};

// The program's clipboard (the platform's application must exist).
TClipboard& Clipboard();

// A MIME type whose data a graphic class reads and writes with its stream
// operations, offered and preferred before image/bmp; registered at
// start-up, e.g. "image/png" with the PNG codec's class. Never through the
// toolkit's own image codecs. prepare sets up each object that writes
// clipboard data (e.g. its compression level).
void RegisterClipboardImageFormat(const std::string& mimeType, TGraphicClass graphicClass,
                                  std::function<void(TGraphic&)> prepare = {});
void UnregisterClipboardImageFormat(const std::string& mimeType);

// At the end of the message loop: when we hold the clipboard and a
// clipboard manager runs, it is asked to take every format we offer, and
// served for at most about a second; without one this returns at once.
void HandClipboardToManager();
// Before the toolkit goes: ends the clipboard's workers and its connection.
void ShutDownClipboard();

// Keeps the image on the clipboard of the display with no event loop of its
// own, and returns when another program has taken the clipboard, when a
// clipboard manager has saved the image (asked at once when one runs), or
// when the limit passes; the answer says which. For a program that copies
// and is about to end. owned, when given, is called once the clipboard is
// ours, before anything is served; never when it could not be taken.
enum class TServeEnd { seTaken, seSaved, seTimeLimit, seNoDisplay };
TServeEnd ServeClipboardImage(const TGraphic& image, std::chrono::milliseconds limit,
                              const std::function<void()>& owned = {});
