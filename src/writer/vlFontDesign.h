// What a font's name says about its design, shared by the extractor (which
// picks a stand-in family) and the RTF writer (which names the family's
// class in the font table).
#pragma once

#include "platform/vlBase.h"

namespace vl {

// 'm' fixed pitch (Mono, Courier, Typewriter), 's' sans serif (Sans,
// Gothic, Arial, Helvetica), 'r' serif (Serif, Roman, Times and other
// common book faces), TeX's short names (cmr10, cmss10, cmtt10, ptmr8r)
// by their code; 0 when the name does not tell.
char FontDesignFromName(const AnsiString& Name);

}  // namespace vl
