/* Preloaded into the program by the dialog tests: every call that would
   create a libpng reader or writer (the toolkit decoding an icon or image
   with its own PNG codec) is written down and refused. */
#include <stdio.h>
#include <stdlib.h>

static void Record(const char* what) {
  const char* path = getenv("OSTRANE_PNG_TRAP");
  FILE* file = path ? fopen(path, "a") : NULL;
  if (!file) return;
  fprintf(file, "%s\n", what);
  fclose(file);
}

void* png_create_read_struct(const char* v, void* e, void* f, void* w) {
  (void)v, (void)e, (void)f, (void)w;
  Record("png_create_read_struct");
  return NULL;
}
void* png_create_read_struct_2(const char* v, void* e, void* f, void* w, void* m, void* a, void* b) {
  (void)v, (void)e, (void)f, (void)w, (void)m, (void)a, (void)b;
  Record("png_create_read_struct_2");
  return NULL;
}
void* png_create_write_struct(const char* v, void* e, void* f, void* w) {
  (void)v, (void)e, (void)f, (void)w;
  Record("png_create_write_struct");
  return NULL;
}
void* png_create_write_struct_2(const char* v, void* e, void* f, void* w, void* m, void* a, void* b) {
  (void)v, (void)e, (void)f, (void)w, (void)m, (void)a, (void)b;
  Record("png_create_write_struct_2");
  return NULL;
}
