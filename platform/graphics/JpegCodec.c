/* The libjpeg calls of the JPEG graphic. See JpegCodec.h for why this is C. */

#include "JpegCodec.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* After stdio.h: jpeglib.h uses FILE. */
#include <jerror.h>
#include <jpeglib.h>

typedef struct TErrorManager {
  struct jpeg_error_mgr Pub;
  jmp_buf Jump;
  int Code;
  int LostData;
} TErrorManager;

static void ErrorExit(j_common_ptr cinfo) {
  TErrorManager* errors = (TErrorManager*)cinfo->err;
  errors->Code = errors->Pub.msg_code;
  longjmp(errors->Jump, 1);
}

/* The warnings after which part of the image is missing or wrong: the data
   ended, or was damaged where the library had to guess or skip. */
static int LosesData(int code) {
  return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC || code == JWRN_HUFF_BAD_CODE ||
         code == JWRN_BOGUS_PROGRESSION || code == JWRN_NOT_SEQUENTIAL;
}

/* Warnings and trace messages are not shown to anyone; the ones that lose
   data are counted. */
static void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  cinfo->err->num_warnings++;
  if (LosesData(cinfo->err->msg_code)) ((TErrorManager*)cinfo->err)->LostData = 1;
}

static void OutputMessage(j_common_ptr cinfo) { (void)cinfo; }

static struct jpeg_error_mgr* InitErrors(TErrorManager* errors) {
  jpeg_std_error(&errors->Pub);
  errors->Pub.error_exit = ErrorExit;
  errors->Pub.emit_message = EmitMessage;
  errors->Pub.output_message = OutputMessage;
  errors->Code = 0;
  errors->LostData = 0;
  return &errors->Pub;
}

/* The code of an error exit; never 0, so callers can tell it from success. */
static int ExitCode(const TErrorManager* errors) { return errors->Code != 0 ? errors->Code : JERR_BAD_STATE; }

int OstraneJpegReadHeader(const unsigned char* data, size_t size, long maxMemory, OstraneJpegHeader* header) {
  struct jpeg_decompress_struct cinfo;
  TErrorManager errors;
  cinfo.err = InitErrors(&errors);
  if (setjmp(errors.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return ExitCode(&errors);
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = maxMemory;
  jpeg_mem_src(&cinfo, data, (unsigned long)size);
  jpeg_read_header(&cinfo, TRUE);
  header->Width = (int)cinfo.image_width;
  header->Height = (int)cinfo.image_height;
  header->Components = cinfo.num_components;
  header->MinDataBytes = 0;
  if (!cinfo.arith_code && cinfo.num_components > 0) {
    const jpeg_component_info* first = &cinfo.comp_info[0];
    header->MinDataBytes = (size_t)((unsigned long long)first->width_in_blocks * first->height_in_blocks / 8);
  }
  jpeg_destroy_decompress(&cinfo);
  return 0;
}

/* A progressive file may hold any number of scans, each a pass over the
   whole image: a small file with thousands of them would keep the decoder
   busy for minutes. Real encoders write a dozen or so. */
#define MAX_SCANS 500

static void LimitScans(j_common_ptr cinfo) {
  j_decompress_ptr dinfo = (j_decompress_ptr)cinfo;
  if (dinfo->input_scan_number > MAX_SCANS) ERREXIT(cinfo, JERR_BAD_PROGRESSION);
}

/* Adobe's CMYK files store the inks inverted: 255 is no ink. */
static void CmykToBgr(const JSAMPLE* cmyk, unsigned char* bgr, int width, int pixelBytes) {
  int x;
  for (x = 0; x < width; ++x, cmyk += 4, bgr += pixelBytes) {
    unsigned k = cmyk[3];
    bgr[0] = (unsigned char)((cmyk[2] * k + 127) / 255);
    bgr[1] = (unsigned char)((cmyk[1] * k + 127) / 255);
    bgr[2] = (unsigned char)((cmyk[0] * k + 127) / 255);
  }
}

static void ReadCmykRows(j_decompress_ptr cinfo, unsigned char* const* rows, int pixelBytes) {
  JSAMPARRAY buffer = (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE, cinfo->output_width * 4, 1);
  while (cinfo->output_scanline < cinfo->output_height) {
    JDIMENSION y = cinfo->output_scanline;
    if (jpeg_read_scanlines(cinfo, buffer, 1) != 1) break;
    CmykToBgr(buffer[0], rows[y], (int)cinfo->output_width, pixelBytes);
  }
}

static void ReadBgrRows(j_decompress_ptr cinfo, unsigned char* const* rows) {
  while (cinfo->output_scanline < cinfo->output_height) {
    JDIMENSION y = cinfo->output_scanline;
    if (jpeg_read_scanlines(cinfo, (JSAMPARRAY)(rows + y), cinfo->output_height - y) == 0) break;
  }
}

/* Rows the decoder did not reach are white, as a fresh bitmap is: blue,
   green and red 255, the unused byte 0. */
static void FillWhite(unsigned char* const* rows, int width, int count, int pixelBytes) {
  int y, x;
  for (y = 0; y < count; ++y) {
    memset(rows[y], 0xFF, (size_t)width * (size_t)pixelBytes);
    if (pixelBytes == 4)
      for (x = 0; x < width; ++x) rows[y][4 * x + 3] = 0;
  }
}

int OstraneJpegDecode(const unsigned char* data, size_t size, long maxMemory, int smoothing, unsigned char* const* rows,
                      int width, int height, int pixelBytes, int* lostData) {
  struct jpeg_decompress_struct cinfo;
  TErrorManager errors;
  struct jpeg_progress_mgr progress;
  cinfo.err = InitErrors(&errors);
  progress.progress_monitor = LimitScans;
  if (setjmp(errors.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return ExitCode(&errors);
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = maxMemory;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, (unsigned long)size);
  jpeg_read_header(&cinfo, TRUE);
  int cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : pixelBytes == 4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  cinfo.do_block_smoothing = smoothing ? TRUE : FALSE;
  jpeg_start_decompress(&cinfo);
  if ((int)cinfo.output_width != width || (int)cinfo.output_height != height) ERREXIT(&cinfo, JERR_BAD_STATE);
  if (cmyk)
    ReadCmykRows(&cinfo, rows, pixelBytes);
  else
    ReadBgrRows(&cinfo, rows);
  FillWhite(rows + cinfo.output_scanline, width, height - (int)cinfo.output_scanline, pixelBytes);
  *lostData = errors.LostData || (int)cinfo.output_scanline < height;
  /* Not jpeg_finish_decompress: damage after the last row must not cost the
     decoded image. */
  jpeg_destroy_decompress(&cinfo);
  return 0;
}

/* A destination that grows one malloc'ed block. */
typedef struct TMemoryDestination {
  struct jpeg_destination_mgr Pub;
  unsigned char* Buffer;
  size_t Capacity;
} TMemoryDestination;

static void InitDestination(j_compress_ptr cinfo) { (void)cinfo; }

static boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  TMemoryDestination* dest = (TMemoryDestination*)cinfo->dest;
  size_t used = dest->Capacity;
  if (dest->Capacity > ((size_t)-1) / 2) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  unsigned char* grown = (unsigned char*)realloc(dest->Buffer, dest->Capacity * 2);
  if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  dest->Buffer = grown;
  dest->Capacity *= 2;
  dest->Pub.next_output_byte = grown + used;
  dest->Pub.free_in_buffer = dest->Capacity - used;
  return TRUE;
}

static void TermDestination(j_compress_ptr cinfo) { (void)cinfo; }

static void StartMemoryDestination(j_compress_ptr cinfo, TMemoryDestination* dest) {
  dest->Pub.init_destination = InitDestination;
  dest->Pub.empty_output_buffer = EmptyOutputBuffer;
  dest->Pub.term_destination = TermDestination;
  dest->Capacity = 65536;
  dest->Buffer = (unsigned char*)malloc(dest->Capacity);
  if (!dest->Buffer) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  dest->Pub.next_output_byte = dest->Buffer;
  dest->Pub.free_in_buffer = dest->Capacity;
  cinfo->dest = &dest->Pub;
}

static void WriteRows(j_compress_ptr cinfo, const unsigned char* const* rows, int pixelBytes) {
  JSAMPARRAY rgb = (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE, cinfo->image_width * 3, 1);
  while (cinfo->next_scanline < cinfo->image_height) {
    const unsigned char* bgr = rows[cinfo->next_scanline];
    JSAMPLE* out = rgb[0];
    JDIMENSION x;
    for (x = 0; x < cinfo->image_width; ++x, bgr += pixelBytes, out += 3) {
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
    }
    jpeg_write_scanlines(cinfo, rgb, 1);
  }
}

/* From this quality on the colours keep their full resolution: halving them
   blurs coloured text and thin coloured lines, which screenshots are full
   of, more than the quality asked for allows. */
#define FULL_CHROMA_QUALITY 90

static void FullChroma(j_compress_ptr cinfo) {
  int i;
  for (i = 0; i < cinfo->num_components; ++i) {
    cinfo->comp_info[i].h_samp_factor = 1;
    cinfo->comp_info[i].v_samp_factor = 1;
  }
}

int OstraneJpegEncode(const unsigned char* const* rows, int width, int height, int pixelBytes, int quality,
                      int grayscale, int progressive, OstraneJpegOutput* output) {
  struct jpeg_compress_struct cinfo;
  TErrorManager errors;
  TMemoryDestination dest;
  dest.Buffer = NULL;
  cinfo.err = InitErrors(&errors);
  if (setjmp(errors.Jump)) {
    jpeg_destroy_compress(&cinfo);
    free(dest.Buffer);
    return ExitCode(&errors);
  }
  jpeg_create_compress(&cinfo);
  StartMemoryDestination(&cinfo, &dest);
  cinfo.image_width = (JDIMENSION)(width > 0 ? width : 0);
  cinfo.image_height = (JDIMENSION)(height > 0 ? height : 0);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  if (quality >= FULL_CHROMA_QUALITY) FullChroma(&cinfo);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  WriteRows(&cinfo, rows, pixelBytes);
  jpeg_finish_compress(&cinfo);
  output->Data = dest.Buffer;
  output->Size = dest.Capacity - dest.Pub.free_in_buffer;
  jpeg_destroy_compress(&cinfo);
  return 0;
}
