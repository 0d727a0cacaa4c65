// Upper halves (bytes 0x80..0xFF) of the single-byte code pages the table reader knows.
#pragma once

namespace dbf::detail {

struct CodePageTable {
    const char* name;      // canonical name, e.g. "windows-1250"
    const char16_t* upper; // 128 code points for the bytes 0x80..0xFF
};

extern const CodePageTable kCodePages[];
extern const int kCodePageCount;

} // namespace dbf::detail
