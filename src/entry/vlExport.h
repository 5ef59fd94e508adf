/* velmora pdf2rtf: the library's one exported function.
 *
 * This is the public header, installed as <velmora/vlExport.h>; it is plain
 * C and C++. Link with -lvelmorapdf2rtf (pkg-config velmorapdf2rtf, or the
 * CMake target velmora::pdf2rtf).
 *
 *   const char *in = "report.pdf", *out = "report.rtf", *pages = "";
 *   if (VelmoraPDFtoRTF(&in, &out, &pages) == VL_CONVERT_OK) ...
 */
#ifndef VELMORA_VLEXPORT_H
#define VELMORA_VLEXPORT_H

#include <stdint.h>

/* Calling convention: stdcall (the callee removes the arguments) on 32-bit
 * Windows and 32-bit x86; elsewhere the platform has only the one C
 * convention. */
#if defined(_WIN32)
#define VL_STDCALL __stdcall
#elif defined(__i386__)
#define VL_STDCALL __attribute__((stdcall))
#else
#define VL_STDCALL
#endif

#if defined(_WIN32)
#if defined(VL_BUILDING_LIBRARY)
#define VL_EXPORT __declspec(dllexport)
#else
#define VL_EXPORT __declspec(dllimport)
#endif
#else
#define VL_EXPORT __attribute__((visibility("default")))
#endif

/* Results: the conversion ran to its end (all bits set), or it failed. */
#define VL_CONVERT_OK ((int32_t)-1)
#define VL_CONVERT_FAILED ((int32_t)0)

#ifdef __cplusplus
extern "C" {
#endif

/* Converts the PDF file *inputFile into the RTF file *outputFile. Each
 * argument is the address of a variable that points to NUL-terminated 8-bit
 * text, which is only read.
 *
 * *outputFile: ".rtf" is appended when the name has no extension. A name
 * that is an existing folder, or ends in "/" (or "\" on Windows), receives
 * the file inside that folder under the input's name (report.pdf ->
 * FOLDER/report.rtf), as the pdf2rtf program does. An output that is the
 * input file itself (however spelled: through a link, "./", another path)
 * is refused.
 *
 * *pageRange selects pages: page numbers and spans separated by commas or
 * blanks ("1,3-5"); "7-" runs to the last page and "-3" starts at the
 * first; blank (or a null pointer) for all pages. A range that is not one
 * ("abc", "0", "5-3") is refused, and so is one that selects none of the
 * document's pages ("9" of a 3-page file).
 *
 * Returns VL_CONVERT_OK when the RTF file was written, VL_CONVERT_FAILED
 * otherwise (a refused argument, an unreadable input, no page that could be
 * read, a write error); a refused call writes nothing. No message is shown
 * and no error text is kept. Calls from several threads at once convert
 * side by side, each with its own state. */
VL_EXPORT int32_t VL_STDCALL VelmoraPDFtoRTF(const char* const* inputFile, const char* const* outputFile,
                                             const char* const* pageRange);

#ifdef __cplusplus
}
#endif

#endif
